// A 500 MB drive update as the window runs it: the launcher archive (stored
// members, so that it is quick to make) is put onto a Korvid drive folder
// while the updater's Think is called once a millisecond, as the window's
// timer does. The test, extraction and moving into place run on the
// updater's background job. Reported, each the median of the rounds:
//   - the longest single Think during the update, which is how long the
//     window stops answering, against the 100 ms budget and against the
//     time of the extraction itself (`unzip` of the same archive into the
//     same kind of folder, measured in the same run);
//   - the drive update's total time from "Update all" until its record is
//     gone, against that same `unzip`.
//
// Usage: drive_update_bench [folder] [MiB]   (default: a new folder under
// /tmp, 500 MiB)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IPlatform.h"
#include "contracts/ITimer.h"
#include "services/Timer.h"
#include "services/UnzipFactory.h"
#include "updater/DownloaderFactory.h"
#include "updater/ManifestFactory.h"
#include "updater/Updater.h"
#include "updater/UpdaterState.h"
#include "updater/UpdaterUtil.h"
#include "updater/UpdaterUtilHelper.h"
#include "updater/Version.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/process/VekProcess.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"
#include "contracts/IWorker.h"
#include "support/FakeCtrlFile.h"
#include "support/FakePlatform.h"
#include "support/FakeWorker.h"
#include "support/MemoryConfig.h"
#include "support/RealFileUtil.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;
constexpr double kBudgetMs = 100;
constexpr uint32_t kBigFile = 12u << 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Run(const std::vector<std::string>& arguments) {
    auto p = VekProcess::GetInstance();
    if (!p || !p->Launch(arguments, false, false, false)) throw std::runtime_error("cannot start " + arguments[0]);
    uint32_t code = 1;
    p->Wait(&code, VEK_WAIT_INFINITE);
    if (code != 0) throw std::runtime_error(arguments[0] + " failed");
}

// Firmware-like content: large binaries that do not compress and a few
// hundred small text files, mib MiB in all.
void MakeLauncherTree(const fs::path& root, uint32_t mib) {
    fs::create_directories(root / "korvid" / "bin");
    fs::create_directories(root / "korvid" / "share");
    uint64_t state = 88172645463325252ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    auto binary = [&](const fs::path& path, size_t size) {
        std::string data(size, '\0');
        for (size_t j = 0; j + 8 <= data.size(); j += 8) {
            uint64_t r = next();
            std::copy(reinterpret_cast<char*>(&r), reinterpret_cast<char*>(&r) + 8, &data[j]);
        }
        std::ofstream(path, std::ios::binary) << data;
    };
    uint64_t left = static_cast<uint64_t>(mib) << 20;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        while (text.size() < 16000) text += "option_" + std::to_string(next() % 1000) + " = enabled\n";
        std::ofstream(root / "korvid" / "share" / ("conf" + std::to_string(i) + ".txt")) << text;
        left -= std::min<uint64_t>(left, text.size());
    }
    for (int i = 0; left > 0; ++i) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(left, kBigFile));
        binary(root / "korvid" / "bin" / ("image" + std::to_string(i) + ".bin"), size);
        left -= size;
    }
}

using BenchConfig = korvid_test::MemoryConfig;

struct Round {
    double longestTickMs = 0;
    double totalMs = 0;
    int ticks = 0;
};

// One drive update through the real updater and its real steps. digest is
// the archive's SHA-512, as the control file would give it.
Round UpdateDrive(const fs::path& cache, const fs::path& drive, const std::string& digest) {
    fs::create_directories(drive / "korvid");
    fs::create_directories(drive / "disc");
    std::ofstream(drive / "korvid" / "manifest.json.txt")
        << "{\n\t\"version\": {\n\t\t\"major\": 2,\n\t\t\"minor\": 0,\n\t\t\"build\": 0\n\t}\n}";

    // The running manager is the published one; the archive in the cache
    // folder is the current launcher.
    CtrlFileUpdateSection manager;
    manager.major = 1;
    manager.build = 25;
    CtrlFileUpdateSection launcher;
    launcher.major = 3;
    launcher.url = "http://127.0.0.1:9/files/launcher.zip";
    launcher.sha512 = digest;
    korvid_test::FakeCtrlFile ctrl;
    ctrl.SetEverywhere(manager, launcher);
    korvid_test::FakeWorker worker;
    worker.ctrl = &ctrl;
    BenchConfig config;
    korvid_test::RealFileUtil files(vekm::FromUTF8ExW(cache.string()));
    files.currentDir = files.cacheDir;
    korvid_test::FakePlatform platform;
    auto timer = Timer::CreateInstance();
    auto unzip = UnzipFactory::CreateInstance();
    auto manifests = ManifestFactory::CreateInstance();
    auto version = Version::CreateInstance(1, 0, 25);
    auto downloads = DownloaderFactory::CreateInstance();
    auto state = UpdaterState::CreateInstance();
    auto util =
        UpdaterUtil::CreateInstance(&worker, manifests.get(), unzip.get(), &platform, &files, state.get(), &config);
    auto helper = UpdaterUtilHelper::CreateInstance(timer.get(), util.get(), &worker);
    auto injected = UpdaterInjected::CreateInstance(&config, &worker, version.get(), util.get(), helper.get(),
                                                    downloads.get(), &files, &platform, state.get());
    auto updater = Updater::CreateInstance(injected.get());

    DriveInfo info;
    info.rootPath = vekm::FromUTF8ExW(drive.string() + "/");
    info.manifest = manifests->CreateManifestFromJson("{\"version\": {\"major\": 2, \"minor\": 0, \"build\": 0}}");
    worker.drives[info.rootPath] = info;

    updater->Think();  // settles the launcher's status (digest of the archive)
    if (!updater->IsDriveUpdateAvailable()) throw std::runtime_error("no drive update offered");

    Round r;
    Clock::time_point start = Clock::now();
    updater->BeginInstallingAllUpdates();
    while (state->AnyDownloadOrInstallIsActive()) {
        Clock::time_point t0 = Clock::now();
        updater->Think();
        r.longestTickMs = std::max(r.longestTickMs, Ms(Clock::now() - t0));
        ++r.ticks;
        // The window's timer ticks once a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    r.totalMs = Ms(Clock::now() - start);
    if (!worker.errors.empty()) throw std::runtime_error(worker.errors.front());
    if (worker.refreshed.size() != 1) throw std::runtime_error("the drive was not rescanned");
    fs::path first = drive / "korvid" / "bin" / "image0.bin";
    if (!fs::exists(first) || fs::file_size(first) != kBigFile ||
        !fs::exists(drive / "korvid" / "share" / "conf299.txt")) {
        throw std::runtime_error("the archive did not reach the drive");
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "korvid-drive-update-bench";
        const uint32_t mib = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 500;
        fs::remove_all(base);
        fs::create_directories(base / "cache");
        MakeLauncherTree(base / "tree", mib);
        fs::path archive = base / "cache" / "launcher.zip";
        {
            // zip stores paths relative to its working folder; -0 stores.
            std::string script =
                "cd '" + (base / "tree").string() + "' && /usr/bin/zip -q -0 -r '" + archive.string() + "' korvid";
            Run({"/bin/sh", "-c", script});
        }
        fs::remove_all(base / "tree");
        std::ofstream(base / "cache" / "manifest.json.txt")
            << "{\n\t\"version\": {\n\t\t\"major\": 3,\n\t\t\"minor\": 0,\n\t\t\"build\": 0\n\t}\n}";
        const uint64_t archiveBytes = fs::file_size(archive);
        std::string digest;
        {
            BenchConfig config;
            korvid_test::RealFileUtil files(vekm::FromUTF8ExW((base / "cache").string()));
            digest = UpdaterUtil::CreateInstance(nullptr, nullptr, nullptr, nullptr, &files, nullptr, &config)
                         ->ComputeSHA512String(vekm::FromUTF8ExW(archive.string()));
        }

        std::vector<double> longest, total, reference;
        int ticks = 0;
        for (int i = 0; i < kRounds; ++i) {
            fs::path drive = base / ("drive" + std::to_string(i));
            Round r = UpdateDrive(base / "cache", drive, digest);
            longest.push_back(r.longestTickMs);
            total.push_back(r.totalMs);
            ticks = r.ticks;
            fs::remove_all(drive);

            fs::path plain = base / ("unzip" + std::to_string(i));
            fs::create_directories(plain);
            Clock::time_point t0 = Clock::now();
            Run({"/usr/bin/unzip", "-o", "-q", archive.string(), "-d", plain.string()});
            reference.push_back(Ms(Clock::now() - t0));
            fs::remove_all(plain);
        }
        const double l = Median(longest);
        const double m = Median(total);
        const double u = Median(reference);
        std::printf("launcher archive: %.1f MiB (stored)\n", archiveBytes / 1048576.0);
        std::printf("window stops answering (longest Think during the update): %.2f ms\n", l);
        std::printf("  against the %.0f ms budget: %.3f\n", kBudgetMs, l / kBudgetMs);
        std::printf("  against the extraction itself (unzip, %.1f ms): %.4f\n", u, l / u);
        std::printf("drive update total: %.1f ms in %d ticks\n", m, ticks);
        std::printf("ratio drive update / unzip: %.2f\n", m / u);
        fs::remove_all(base);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drive_update_bench: %s\n", e.what());
        return 1;
    }
}
