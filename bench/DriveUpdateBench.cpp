// A drive update as the window runs it: the launcher archive (50 MiB of
// files, some compressible, some not, made with `zip`) is put onto a Korvid
// drive folder by the updater's ticks. Reported:
//   - the longest single tick, which is how long the window stops answering
//     (the extraction happens inside one tick);
//   - the drive update's total time from "Update all" until its record is
//     gone (extraction, manifest, rescan request);
//   - `unzip` of the same archive into the same kind of folder, as the
//     reference, and the ratio of the two.
// Each figure is the median of several rounds, each into a fresh folder.
//
// Usage: drive_update_bench [folder]   (default: a new folder under /tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/IConfig.h"
#include "app/IFileUtil.h"
#include "app/IPlatform.h"
#include "app/ITimer.h"
#include "app/Timer.h"
#include "app/UnzipFactory.h"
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
#include "worker/IWorker.h"
#include "support/FakeDriveWorker.h"
#include "support/MemoryConfig.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 5;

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

// Firmware-like content: a few large binaries that do not compress, many
// small text files that do.
void MakeLauncherTree(const fs::path& root) {
    fs::create_directories(root / "korvid" / "bin");
    fs::create_directories(root / "korvid" / "share");
    uint64_t state = 88172645463325252ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 4; ++i) {
        std::string data(10u << 20, '\0');
        for (size_t j = 0; j + 8 <= data.size(); j += 8) {
            uint64_t r = next();
            std::copy(reinterpret_cast<char*>(&r), reinterpret_cast<char*>(&r) + 8, &data[j]);
        }
        std::ofstream(root / "korvid" / "bin" / ("image" + std::to_string(i) + ".bin"), std::ios::binary) << data;
    }
    for (int i = 0; i < 400; ++i) {
        std::string text;
        while (text.size() < 48000) text += "option_" + std::to_string(next() % 1000) + " = enabled\n";
        std::ofstream(root / "korvid" / "share" / ("conf" + std::to_string(i) + ".txt")) << text;
    }
    // Up to the target with one more incompressible file.
    std::string rest(10u << 20, '\0');
    for (size_t j = 0; j + 8 <= rest.size(); j += 8) {
        uint64_t r = next();
        std::copy(reinterpret_cast<char*>(&r), reinterpret_cast<char*>(&r) + 8, &rest[j]);
    }
    std::ofstream(root / "korvid" / "bin" / "rest.bin", std::ios::binary) << rest;
}

class BenchCtrl : public ICtrlFile {
public:
    const CtrlFileUpdateSection* GetManagerUpdateSection(QualityEnum, PlatformEnum) const override { return &manager; }
    const CtrlFileUpdateSection* GetLauncherUpdateSection(QualityEnum) const override { return &launcher; }
    CtrlFileUpdateSection manager;
    CtrlFileUpdateSection launcher;
};

using BenchConfig = korvid_test::MemoryConfig;

class BenchFiles : public IFileUtil {
public:
    std::shared_ptr<IBlockingStream> Create(const std::wstring& path) override {
        if (vek_file_exists(path)) vek_delete(path);
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READWRITE);
    }
    std::shared_ptr<IBlockingStream> Open(const std::wstring& path) override {
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
    }
    std::string ReadFile(const std::wstring& path) override { return StreamHelpers::StreamToString(Open(path).get()); }
    void Delete(const std::wstring& path) override { vek_delete(path); }
    bool FileExists(const std::wstring& path) override { return vek_file_exists(path); }
    std::wstring GetCurrentDir() override { return cache; }
    std::wstring GetCacheDir() override { return cache; }
    std::wstring cache;
};

class LinuxPlatform : public IPlatform {
public:
    PlatformEnum GetPlatform() override { return PLATFORM_LINUX_X86; }
};

struct Round {
    double longestTickMs = 0;
    double totalMs = 0;
    int ticks = 0;
};

// One drive update through the real updater and its real steps.
Round UpdateDrive(const fs::path& cache, const fs::path& drive) {
    fs::create_directories(drive / "korvid");
    fs::create_directories(drive / "disc");
    std::ofstream(drive / "korvid" / "manifest.json.txt")
        << "{\n\t\"version\": {\n\t\t\"major\": 2,\n\t\t\"minor\": 0,\n\t\t\"build\": 0\n\t}\n}";

    BenchCtrl ctrl;
    ctrl.manager.major = 1;
    ctrl.manager.build = 25;
    ctrl.launcher.major = 3;
    ctrl.launcher.url = "http://127.0.0.1:9/files/launcher.zip";
    korvid_test::FakeDriveWorker worker;
    worker.ctrl = &ctrl;
    BenchConfig config;
    BenchFiles files;
    files.cache = vekm::FromUTF8ExW(cache.string());
    LinuxPlatform platform;
    auto timer = Timer::CreateInstance();
    auto unzip = UnzipFactory::CreateInstance();
    auto manifests = ManifestFactory::CreateInstance();
    auto version = Version::CreateInstance(1, 0, 25);
    auto downloads = DownloaderFactory::CreateInstance();
    auto state = UpdaterState::CreateInstance();
    auto util = UpdaterUtil::CreateInstance(&worker, manifests.get(), unzip.get(), &platform, &files, state.get(),
                                            &config);
    // The archive in the cache folder is the current launcher.
    ctrl.launcher.sha512 = util->ComputeSHA512String(util->GetLauncherArchivePath());
    auto helper = UpdaterUtilHelper::CreateInstance(timer.get(), util.get(), &worker);
    auto injected = UpdaterInjected::CreateInstance(&config, &worker, version.get(), util.get(), helper.get(),
                                                    downloads.get(), &files, &platform, state.get());
    auto updater = Updater::CreateInstance(injected.get());

    DriveInfo info;
    info.rootPath = vekm::FromUTF8ExW(drive.string() + "/");
    info.manifest = manifests->CreateManifestFromJson(
        "{\"version\": {\"major\": 2, \"minor\": 0, \"build\": 0}}");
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
    }
    r.totalMs = Ms(Clock::now() - start);
    if (!worker.errors.empty()) throw std::runtime_error(worker.errors.front());
    if (worker.refreshed.size() != 1) throw std::runtime_error("the drive was not rescanned");
    fs::path rest = drive / "korvid" / "bin" / "rest.bin";
    if (!fs::exists(rest) || fs::file_size(rest) != (10u << 20) || !fs::exists(drive / "korvid" / "share" / "conf399.txt")) {
        throw std::runtime_error("the archive did not reach the drive");
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "korvid-drive-update-bench";
        fs::remove_all(base);
        fs::create_directories(base / "cache");
        MakeLauncherTree(base / "tree");
        fs::path archive = base / "cache" / "launcher.zip";
        {
            // zip stores paths relative to its working folder.
            std::string script = "cd '" + (base / "tree").string() + "' && /usr/bin/zip -q -r '" + archive.string() +
                                 "' korvid";
            Run({"/bin/sh", "-c", script});
        }
        std::ofstream(base / "cache" / "manifest.json.txt")
            << "{\n\t\"version\": {\n\t\t\"major\": 3,\n\t\t\"minor\": 0,\n\t\t\"build\": 0\n\t}\n}";
        uint64_t archiveBytes = fs::file_size(archive);

        std::vector<double> longest, total, reference;
        int ticks = 0;
        for (int i = 0; i < kRounds; ++i) {
            fs::path drive = base / ("drive" + std::to_string(i));
            Round r = UpdateDrive(base / "cache", drive);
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
        double m = Median(total);
        double u = Median(reference);
        std::printf("launcher archive: %.1f MiB\n", archiveBytes / 1048576.0);
        std::printf("window stops answering (longest tick): %.1f ms\n", Median(longest));
        std::printf("drive update total: %.1f ms in %d ticks\n", m, ticks);
        std::printf("unzip of the same archive: %.1f ms\n", u);
        std::printf("ratio drive update / unzip: %.2f\n", m / u);
        fs::remove_all(base);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drive_update_bench: %s\n", e.what());
        return 1;
    }
}
