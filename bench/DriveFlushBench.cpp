// What writing through to the device costs, on a real file system: an ext4
// image on a loop device (a tmpfs where loop devices are not allowed, which
// makes the flushes free and the figures meaningless; the bench says which
// it got). Two measurements, each the median of its rounds:
//   - a policy save as the window makes it (Worker::SavePolicy: the file's
//     bytes and the disc folder flushed before it returns) against the same
//     replacement without a flush;
//   - a drive update of MiB MiB of firmware-like files (default 300): the
//     archive extracted onto the drive (VekUnzip, what the updater runs)
//     without flushes, and the same followed by a flush of every file and
//     folder it wrote (vek_flush_file / vek_flush_folder, the flushes an
//     update that writes through makes).
// Each round starts from a drive with nothing left to write back.
//
// Mounting needs a private mount namespace:
//   tests/support/run-with-private-mounts build/bench/drive_flush_bench [MiB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "support/ZipFixture.h"
#include "vek/files/vek_sync.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"
#include "vek/volumes/vek_volume.h"
#include "vek/zip/VekUnzipFactory.h"
#include "worker/Worker.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSaveRounds = 30;
constexpr int kUpdateRounds = 3;
const char kDrive[] = "/media/KORVID_BENCH";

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

std::wstring Wide(const fs::path& path) { return vekm::FromUTF8ExW(path.string()); }

// Writes everything left over to the device, untimed, so that a round pays
// only for what it wrote itself.
void Settle() { vek_flush_volume(Wide(kDrive)); }

// The replacement a save made before writing through: a new file renamed
// over the old one, both left to the system's cache.
void SaveWithoutFlush(const fs::path& disc, const std::string& text) {
    const fs::path temp = disc / "policy.json.txt.tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    fs::rename(temp, disc / "policy.json.txt");
}

void BenchPolicySave() {
    BenchFiles files;
    auto policies = PolicyFactory::GetInstance();
    WorkerTiming timing;
    BoardNetwork quiet;
    quiet.broadcastPort = 0;
    auto worker = Worker::GetInstance(nullptr, &files, policies.get(), nullptr, quiet, timing);
    const std::wstring root = Wide(std::string(kDrive) + "/");
    for (int i = 0; i < 30000 && !worker->EnumerateKorvidDriveInfo().count(root); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DriveInfo drive = worker->EnumerateKorvidDriveInfo().at(root);
    std::vector<double> flushed;
    std::vector<double> plain;
    for (int round = 0; round < kSaveRounds; ++round) {
        drive.policy->SetDefaultImageName(L"disc" + std::to_wstring(round) + L".ldimg");
        Settle();
        auto start = Clock::now();
        worker->SavePolicy(drive.policy, root);
        flushed.push_back(Ms(Clock::now() - start));
        Settle();
        start = Clock::now();
        SaveWithoutFlush(fs::path(kDrive) / "disc", drive.policy->SerializeToJson());
        plain.push_back(Ms(Clock::now() - start));
    }
    const double f = Median(flushed);
    const double p = Median(plain);
    std::printf("policy save, median of %d: written through %.2f ms, left in the cache %.3f ms\n", kSaveRounds, f, p);
    std::printf("ratio policy save written through / without flush: %.1f\n", f / p);
}

// Firmware-like content: a few hundred small text files and large binaries
// that do not compress, mib MiB in all.
void MakeTree(const fs::path& root, uint32_t mib) {
    fs::create_directories(root / "korvid" / "bin");
    fs::create_directories(root / "korvid" / "share");
    uint64_t state = 88172645463325252ull;
    uint64_t left = static_cast<uint64_t>(mib) << 20;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        while (text.size() < 16000) text += "option_" + std::to_string(i) + " = enabled\n";
        std::ofstream(root / "korvid" / "share" / ("conf" + std::to_string(i) + ".txt")) << text;
        left -= std::min<uint64_t>(left, text.size());
    }
    for (int i = 0; left > 0; ++i) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(left, 12u << 20));
        std::string data(size, '\0');
        for (size_t j = 0; j + 8 <= size; j += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::copy(reinterpret_cast<char*>(&state), reinterpret_cast<char*>(&state) + 8, &data[j]);
        }
        std::ofstream(root / "korvid" / "bin" / ("image" + std::to_string(i) + ".bin"), std::ios::binary) << data;
        left -= size;
    }
}

void FlushTree(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory()) {
            vek_flush_folder(Wide(entry.path()));
        } else {
            vek_flush_file(Wide(entry.path()));
        }
    }
    vek_flush_folder(Wide(folder));
    vek_flush_folder(Wide(folder.parent_path()));
}

void BenchUpdate(const korvid_test::TempDir& work, uint32_t mib) {
    MakeTree(work.file("tree"), mib);
    const std::string archive = work.file("launcher.zip");
    const std::string command = "cd '" + work.file("tree") + "' && /usr/bin/zip -q -0 -r '" + archive + "' korvid";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed");
    std::vector<double> plain;
    std::vector<double> flushed;
    for (int round = 0; round < kUpdateRounds; ++round) {
        for (int flush = 0; flush < 2; ++flush) {
            const fs::path target = fs::path(kDrive) / ("update" + std::to_string(round) + "_" + std::to_string(flush));
            fs::create_directories(target);
            Settle();
            const auto start = Clock::now();
            VekUnzipFactory::CreateInstance(vekm::FromUTF8ExW(archive))->ExtractAll(Wide(target), nullptr);
            if (flush) FlushTree(target);
            (flush ? flushed : plain).push_back(Ms(Clock::now() - start));
            fs::remove_all(target);
        }
    }
    const double p = Median(plain);
    const double f = Median(flushed);
    std::printf("drive update of %u MiB, median of %d: without flushes %.0f ms, written through %.0f ms\n", mib,
                kUpdateRounds, p, f);
    std::printf("ratio drive update written through / without flush: %.2f\n", f / p);
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t mib = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 300;
    if (!korvid_test::PrivateMediaFolder()) {
        std::fprintf(stderr, "needs a private mount namespace: run it through tests/support/run-with-private-mounts\n");
        return 2;
    }
    korvid_test::TempDir work;
    const uint32_t volumeMib = std::max<uint32_t>(256, mib * 2 + 128);
    korvid_test::ScratchVolume volume(work.mkdir("stage"), work.mkdir("image"), volumeMib);
    if (!volume.mounted()) {
        std::fprintf(stderr, "this machine mounts neither a loop device nor a tmpfs\n");
        return 2;
    }
    work.mkdir("stage/korvid");
    work.mkdir("stage/disc");
    std::ofstream(work.file("stage/disc/a.ldimg")) << "not a disc image";
    if (!volume.MoveTo(kDrive)) return 2;
    std::printf("drive: %s at %s\n", volume.kind().c_str(), kDrive);
    BenchPolicySave();
    BenchUpdate(work, mib);
    return 0;
}
