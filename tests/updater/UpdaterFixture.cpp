/*
 * Builds a complete updater over a temporary folder and gives tests the means to feed it:
 * archives, manifests, drive folders and download offers. The constructor sets up what outlives a
 * run, then StartRun wires the updater's own objects together and EndRun takes them down. NewRun
 * does both over the same files, as a restarted program would find them. Tests fill a control file
 * section through Offer or OfferScripted, then tick the updater until a condition holds.
 */
#include "updater/UpdaterFixture.h"

namespace korvid_test {

std::string Sha512Hex(const std::string& bytes) {
    TempDir tmp;
    std::string path = tmp.write("data", bytes);
    CommandResult r = RunCommand({"/usr/bin/sha512sum", path});
    if (r.exit_code != 0) throw std::runtime_error("sha512sum failed");
    // SHA-512 is 64 bytes, so 128 hexadecimal digits; the cut drops the file name that the tool
    // prints after them.
    return r.out.substr(0, 128);
}

std::string ZipBytes(const TempDir& dir, const std::vector<ZipMember>& members) {
    // Numbers the archives across all calls (made-1.zip, made-2.zip), so a later one never lands
    // on an earlier one's path in the same folder.
    static int counter = 0;
    std::string path = dir.file("made-" + std::to_string(++counter) + ".zip");
    MakeZipPython(path, members);
    return ReadFileBytes(path);
}

std::string ManifestText(uint32_t major, uint32_t minor, uint32_t build) {
    return "{\n\t\"version\": {\n\t\t\"major\": " + std::to_string(major) +
           ",\n\t\t\"minor\": " + std::to_string(minor) + ",\n\t\t\"build\": " + std::to_string(build) + "\n\t}\n}";
}

UpdaterHarness::UpdaterHarness() {
    cache = dir.mkdir("cache");
    files.cacheDir = Wide(cache);
    files.currentDir = Wide(dir.mkdir("manager home"));
    realDownloads = DownloaderFactory::CreateInstance();
    // A raw pointer; realDownloads keeps the factory alive for as long as the harness.
    downloads.fallback = realDownloads.get();
    manifests = ManifestFactory::CreateInstance();
    version = Version::CreateInstance(1, 0, 25);
    StartRun();
    // Nothing to offer unless a test says otherwise: the server's manager is
    // the running one.
    Manager().major = 1;
    Manager().minor = 0;
    Manager().build = 25;
    for (auto& channel : ctrl.manager) {
        for (auto& section : channel) section.url = "http://127.0.0.1:9/files/manager.zip";
    }
    for (auto& section : ctrl.launcher) section.url = "http://127.0.0.1:9/files/launcher.zip";
}

UpdaterHarness::~UpdaterHarness() { EndRun(); }

// Each object takes raw pointers to ones made before it, so the order of these steps is fixed.
void UpdaterHarness::StartRun() {
    state = UpdaterState::CreateInstance();
    util = UpdaterUtil::CreateInstance(&worker, manifests.get(), &unzip, &platform, &files, state.get(), &config);
    helper = UpdaterUtilHelper::CreateInstance(&timer, util.get(), &worker);
    injected = UpdaterInjected::CreateInstance(&config, &worker, version.get(), util.get(), helper.get(), &downloads,
                                               &files, &platform, state.get());
    updater = Updater::CreateInstance(injected.get());
}

// Goes in the reverse order of StartRun, so nothing outlives an object it points to. Calling it
// again is harmless, as resetting an empty pointer does nothing.
void UpdaterHarness::EndRun() {
    // Records hold downloads writing into files of the temporary folder.
    updater.reset();
    injected.reset();
    helper.reset();
    util.reset();
    state.reset();
}

// Clears only what the recorders noted. Scripts, drives, settings, the control file and the timer
// carry over into the new run.
void UpdaterHarness::NewRun() {
    EndRun();
    downloads.urls.clear();
    downloads.agents.clear();
    downloads.options.clear();
    worker.errors.clear();
    StartRun();
}

void UpdaterHarness::Describe(CtrlFileUpdateSection& section, int64_t major, int64_t minor, int64_t build,
                              const std::string& bytes, const std::string& url) {
    section.major = major;
    section.minor = minor;
    section.build = build;
    section.sha512 = Sha512Hex(bytes);
    section.length = static_cast<int64_t>(bytes.size());
    section.url = url;
}

LocalHttpServer& UpdaterHarness::Server() {
    if (!server) server.reset(new LocalHttpServer(dir.mkdir("served")));
    return *server;
}

std::string UpdaterHarness::Offer(CtrlFileUpdateSection& section, int64_t major, int64_t minor, int64_t build,
                                  const std::string& bytes, const std::string& name) {
    // Server() creates the served folder on first use, so it must come before the write below.
    std::string url = Server().Url("/files/" + name);
    dir.write("served/" + name, bytes);
    Describe(section, major, minor, build, bytes, url);
    return url;
}

std::string UpdaterHarness::OfferScripted(CtrlFileUpdateSection& section, int64_t major, int64_t minor, int64_t build,
                                          const std::string& bytes, const std::string& name) {
    // Port 9 (discard) is never contacted: the script answers instead.
    std::string url = "http://127.0.0.1:9/files/" + name;
    Describe(section, major, minor, build, bytes, url);
    DownloadScript script;
    script.body = bytes;
    // Offering the same name again replaces the earlier script.
    downloads.scripts[url] = script;
    return url;
}

void UpdaterHarness::PlaceLocalLauncher(const std::string& name, const std::string& bytes, uint32_t major,
                                        uint32_t minor, uint32_t build) {
    dir.write("cache/" + name, bytes);
    dir.write("cache/manifest.json.txt", ManifestText(major, minor, build));
}

std::wstring UpdaterHarness::AddDrive(const std::string& name, int major, int minor, int build) {
    std::string root = dir.mkdir("drives/" + name);
    dir.mkdir("drives/" + name + "/disc");
    dir.mkdir("drives/" + name + "/korvid");
    DriveInfo info;
    info.rootPath = Wide(root + "/");
    // A negative major leaves the drive without a manifest, both on disk and in info.
    if (major >= 0) {
        std::string text = ManifestText(major, minor, build);
        dir.write("drives/" + name + "/korvid/manifest.json.txt", text);
        info.manifest = manifests->CreateManifestFromJson(text);
    }
    worker.drives[info.rootPath] = info;
    return info.rootPath;
}

bool UpdaterHarness::ThinkUntil(const std::function<bool()>& pred, int max) {
    return TicksUntil([&] { updater->Think(); }, pred, max);
}

// Asks pred before the first tick, so a condition that already holds costs none, and once more
// after the deadline.
bool TicksUntil(const std::function<void()>& tick, const std::function<bool()>& pred, int maxSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    for (int i = 1;; ++i) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() > deadline) return pred();
        tick();
        // Background jobs need the processor too; ticks alone would spin.
        if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace korvid_test
