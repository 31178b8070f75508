#pragma once
// The updater with its real steps (UpdaterState, UpdaterUtil,
// UpdaterUtilHelper, ManifestFactory, the zip reader) over real files in a
// temporary folder: a cache folder and Korvid drive folders. The worker, the
// settings and the clock are small stand-ins; downloads come from the real
// Downloader over a local HTTP server, or from a scripted one where a
// situation is hard to reach with a real server.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IPlatform.h"
#include "contracts/ITimer.h"
#include "contracts/IUnzipFactory.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "support/WideText.h"
#include "support/ZipFixture.h"
#include "contracts/ICtrlFile.h"
#include "updater/IDownloaderFactory.h"
#include "updater/IUpdater.h"
#include "updater/IUpdaterState.h"
#include "updater/IUpdaterUtil.h"
#include "updater/IUpdaterUtilHelper.h"
#include "updater/DownloaderFactory.h"
#include "updater/ManifestFactory.h"
#include "updater/Updater.h"
#include "updater/UpdaterInjected.h"
#include "updater/UpdaterState.h"
#include "updater/UpdaterUtil.h"
#include "updater/UpdaterUtilHelper.h"
#include "updater/Version.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/zip/VekUnzipFactory.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"
#include "contracts/IWorker.h"
#include "support/FakeCtrlFile.h"
#include "support/FakePlatform.h"
#include "support/FakeWorker.h"
#include "support/MemoryConfig.h"
#include "support/ReaderUnzipFactory.h"
#include "support/RealFileUtil.h"

namespace korvid_test {

using FakeConfig = korvid_test::MemoryConfig;

class ManualTimer : public ITimer {
public:
    uint32_t GetTicksMs() override { return now; }
    uint32_t now = 1000000;
};

// What a scripted download does, step by step: one step for the headers,
// then blocks of at most 4096 bytes of body.
struct DownloadScript {
    std::string body;
    // false: a response without Content-Length, which completes with a total
    // of 0 and nothing written.
    bool sized = true;
    // Think throws this message on the step numbered failAtStep (0 = first).
    std::string failMessage;
    size_t failAtStep = static_cast<size_t>(-1);
    // The headers never arrive (a silent server): the step repeats.
    bool silent = false;
};

class ScriptedDownloader : public IDownloader {
public:
    ScriptedDownloader(IBlockingStream* out, DownloadScript script) : out_(out), script_(std::move(script)) {}

    void Think() override {
        size_t step = steps_++;
        if (step == script_.failAtStep) throw std::runtime_error(script_.failMessage);
        if (script_.silent) return;
        if (!headers_) {
            headers_ = true;
            total_ = script_.sized ? script_.body.size() : 0;
            return;
        }
        if (received_ >= total_) {
            complete_ = true;
            return;
        }
        size_t n = std::min<uint64_t>(4096, total_ - received_);
        out_->Write(script_.body.data() + received_, static_cast<uint32_t>(n));
        received_ += n;
    }
    uint64_t GetTotalByteCount() override { return total_; }
    uint64_t GetReceivedByteCount() override { return received_; }
    bool IsComplete() override { return complete_ || (headers_ && total_ != 0 && received_ == total_); }

private:
    IBlockingStream* out_;
    DownloadScript script_;
    size_t steps_ = 0;
    bool headers_ = false;
    bool complete_ = false;
    uint64_t total_ = 0;
    uint64_t received_ = 0;
};

// Hands out scripted downloads by URL, or asks `fallback` (the real factory)
// for any other URL; counts what it made.
class RecordingDownloaderFactory : public IDownloaderFactory {
public:
    std::shared_ptr<IDownloader> CreateDownloaderInstance(IBlockingStream* output, const std::string& url,
                                                          const std::string& userAgent) override {
        urls.push_back(url);
        agents.push_back(userAgent);
        auto it = scripts.find(url);
        if (it != scripts.end()) return std::make_shared<ScriptedDownloader>(output, it->second);
        if (fallback) return fallback->CreateDownloaderInstance(output, url, userAgent);
        throw std::runtime_error("no download for " + url);
    }
    // Scripted downloads take no options; the real factory takes them all.
    std::shared_ptr<IDownloader> CreateResumableDownloaderInstance(IBlockingStream* output, const std::string& url,
                                                                   const std::string& userAgent,
                                                                   const DownloadOptions& options) override {
        if (scripts.count(url) || !fallback) return CreateDownloaderInstance(output, url, userAgent);
        urls.push_back(url);
        agents.push_back(userAgent);
        this->options.push_back(options);
        return fallback->CreateResumableDownloaderInstance(output, url, userAgent, options);
    }

    std::map<std::string, DownloadScript> scripts;
    IDownloaderFactory* fallback = nullptr;
    std::vector<std::string> urls;
    std::vector<std::string> agents;
    std::vector<DownloadOptions> options;
};

// Lower-case hexadecimal SHA-512 of bytes, by the system's own tool.
std::string Sha512Hex(const std::string& bytes);

// The bytes of a real zip archive holding members.
std::string ZipBytes(const TempDir& dir, const std::vector<ZipMember>& members);

std::string ManifestText(uint32_t major, uint32_t minor, uint32_t build);

// Calls tick until pred holds; false once maxSeconds have passed.
bool TicksUntil(const std::function<void()>& tick, const std::function<bool()>& pred, int maxSeconds = 60);

class UpdaterHarness {
public:
    UpdaterHarness();
    ~UpdaterHarness();

    std::string CachePath(const std::string& name) const { return cache + "/" + name; }

    // The control file becomes visible to the updater.
    void LoadCtrl() { worker.ctrl = &ctrl; }
    // The stable Linux manager section (the one this build reads).
    CtrlFileUpdateSection& Manager() { return ctrl.manager[QUALITY_STABLE][PLATFORM_LINUX_X86]; }
    CtrlFileUpdateSection& Launcher() { return ctrl.launcher[QUALITY_STABLE]; }
    // Fills a section describing bytes at url.
    static void Describe(CtrlFileUpdateSection& section, int64_t major, int64_t minor, int64_t build,
                         const std::string& bytes, const std::string& url);
    // Describes bytes and serves them as the file name from the local HTTP
    // server, through the real Downloader. Returns the URL.
    std::string Offer(CtrlFileUpdateSection& section, int64_t major, int64_t minor, int64_t build,
                      const std::string& bytes, const std::string& name);
    // The same, served by a scripted download (no network) at a URL that
    // ends with name.
    std::string OfferScripted(CtrlFileUpdateSection& section, int64_t major, int64_t minor, int64_t build,
                              const std::string& bytes, const std::string& name);
    // The local server, started on first use; serves the folder "served".
    LocalHttpServer& Server();
    // The cache folder holds a launcher archive and its manifest.
    void PlaceLocalLauncher(const std::string& name, const std::string& bytes, uint32_t major, uint32_t minor,
                            uint32_t build);
    // A Korvid drive folder (korvid/ and disc/) with a manifest of the given
    // version, or without one when major is negative. Returns the root
    // ("<dir>/" as drive discovery gives it).
    std::wstring AddDrive(const std::string& name, int major, int minor = 0, int build = 0);

    // The program ends without its exit call (the updater and its records go,
    // files stay as they are) and starts again over the same cache folder;
    // what the recorders saw is forgotten.
    void NewRun();

    // Ticks until pred holds; false once maxSeconds have passed (a bound for
    // a hung test, not a measure: background jobs take what they take).
    bool ThinkUntil(const std::function<bool()>& pred, int maxSeconds = 60);
    void ThinkTimes(int n) {
        for (int i = 0; i < n; ++i) updater->Think();
    }

    void StartRun();
    void EndRun();

    TempDir dir;
    std::string cache;
    FakeCtrlFile ctrl;
    FakeWorker worker;
    FakeConfig config;
    RealFileUtil files;
    FakePlatform platform;
    ManualTimer timer;
    ReaderUnzipFactory unzip;
    RecordingDownloaderFactory downloads;
    std::shared_ptr<IDownloaderFactory> realDownloads;
    std::unique_ptr<LocalHttpServer> server;
    std::shared_ptr<IManifestFactory> manifests;
    std::shared_ptr<IVersion> version;
    std::shared_ptr<IUpdaterState> state;
    std::shared_ptr<IUpdaterUtil> util;
    std::shared_ptr<IUpdaterUtilHelper> helper;
    std::shared_ptr<UpdaterInjected> injected;
    std::shared_ptr<IUpdater> updater;
};

}  // namespace korvid_test
