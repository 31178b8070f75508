// How soon a drive shows after it is mounted, and leaves after it is
// unmounted: a prepared Korvid volume (an ext4 image on a loop device, or a
// tmpfs) is moved under /media in one step, as a desktop mounts a stick, and
// the time until the worker lists it (and, after the unmount, no longer
// does) is taken. The worker listens to the system's notice of mounts; the
// reference, measured in the same run, is the same worker polling alone
// every 2 seconds, as it did before it listened. The window adds at most
// one polling pass (50 ms) on top of either.
//
// Mounting needs a private mount namespace:
//   tests/support/run-with-private-mounts build/bench/drive_arrival_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "contracts/IFileUtil.h"
#include "policy/PolicyFactory.h"
#include "support/ScratchVolume.h"
#include "support/TempDir.h"
#include "vek/files/vek_file.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_utf8.h"
#include "worker/Worker.h"

using Clock = std::chrono::steady_clock;

namespace {

const char kDrive[] = "/media/KORVID_ARRIVAL";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class BenchFiles : public IFileUtil {
public:
    std::shared_ptr<IBlockingStream> Create(const std::wstring& path) override {
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_WRITE);
    }
    std::shared_ptr<IBlockingStream> Open(const std::wstring& path) override {
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
    }
    std::string ReadFile(const std::wstring& path) override { return StreamHelpers::StreamToString(Open(path).get()); }
    void Delete(const std::wstring& path) override { vek_delete(path); }
    bool FileExists(const std::wstring& path) override { return vek_file_exists(path); }
    std::wstring GetCurrentDir() override { return L"/"; }
    std::wstring GetCacheDir() override { return L"/"; }
};

struct Times {
    std::vector<double> arrive;
    std::vector<double> leave;
};

// Waits (at most 10 s) until the worker lists the drive or no longer does;
// the time since start in ms.
double WaitUntilListed(IWorker* worker, bool listed, Clock::time_point start) {
    const std::wstring root = vekm::FromUTF8ExW(std::string(kDrive) + "/");
    while ((worker->EnumerateKorvidDriveInfo().count(root) == 1) != listed) {
        if (Clock::now() - start > std::chrono::seconds(10)) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Ms(Clock::now() - start);
}

Times Measure(bool listen, int rounds, const korvid_test::TempDir& work) {
    BenchFiles files;
    auto policies = PolicyFactory::GetInstance();
    WorkerTiming timing;
    timing.listenForVolumes = listen;
    BoardNetwork quiet;
    quiet.broadcastPort = 0;
    auto worker = Worker::GetInstance(nullptr, &files, policies.get(), nullptr, quiet, timing);
    while (!worker->DiscAndPlayerIDsSuccessfullyLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Times times;
    for (int round = 0; round < rounds; ++round) {
        const std::string name = std::to_string(listen) + "_" + std::to_string(round);
        korvid_test::ScratchVolume volume(work.mkdir("stage" + name), work.mkdir("image" + name));
        if (!volume.mounted()) throw std::runtime_error("cannot mount");
        work.mkdir("stage" + name + "/korvid");
        work.mkdir("stage" + name + "/disc");
        // Some time after the previous pass, as a user's plugging in is.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 397 * round % 1700));
        auto start = Clock::now();
        volume.MoveTo(kDrive);
        times.arrive.push_back(WaitUntilListed(worker.get(), true, start));
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + 613 * round % 1700));
        start = Clock::now();
        volume.Unmount();
        times.leave.push_back(WaitUntilListed(worker.get(), false, start));
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!korvid_test::PrivateMediaFolder()) {
        std::fprintf(stderr, "needs a private mount namespace: run it through tests/support/run-with-private-mounts\n");
        return 2;
    }
    korvid_test::TempDir work;
    const Times heard = Measure(true, rounds, work);
    const Times polled = Measure(false, rounds, work);
    const double a = Median(heard.arrive);
    const double l = Median(heard.leave);
    const double pa = Median(polled.arrive);
    const double pl = Median(polled.leave);
    std::printf("drive listed after mount, median of %d: %.1f ms (worst %.1f ms); polling alone %.0f ms\n", rounds, a,
                *std::max_element(heard.arrive.begin(), heard.arrive.end()), pa);
    std::printf("drive gone after unmount, median of %d: %.1f ms (worst %.1f ms); polling alone %.0f ms\n", rounds, l,
                *std::max_element(heard.leave.begin(), heard.leave.end()), pl);
    std::printf("ratio arrival listening / polling: %.3f\n", a / pa);
    std::printf("ratio departure listening / polling: %.3f\n", l / pl);
    return 0;
}
