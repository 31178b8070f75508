// HTTP downloads from a local server (python3 -m http.server on 127.0.0.1,
// serving a folder of its own):
//
// 1. Worker::DownloadFileToStream fetching a 64 MiB file, against curl
//    fetching the same file in the same run. Both throw the bytes away, so
//    only the transfer is compared. Goal: at least 0.5 of curl's rate.
// 2. Downloader stepping: the bytes one Think moves once the body flows,
//    against the 4096 bytes a step may move at most. The updater calls Think
//    from the window's 1 ms timer, so the steps here are 1 ms apart as well.
//    Goal: at least 0.9 of the ceiling. The same figure without the pause is
//    printed for information: there the reader outruns the server and many
//    steps find nothing waiting.
//
// Each figure is the best of several rounds, so that other work on the
// machine disturbs it as little as possible.
//
// Usage: download_bench [rounds]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/StaticFileServer.h"
#include "support/TempDir.h"
#include "updater/Downloader.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/Worker.h"

namespace {

constexpr uint32_t kLargeFile = 64u << 20;
constexpr uint32_t kSteppedFile = 8u << 20;

// Takes every byte and keeps none, like curl's -o /dev/null.
class DiscardStream : public IBlockingStream {
public:
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void*, uint32_t length) override {
        written += length;
        return length;
    }
    bool Seek(int64_t, seek_type) override { return false; }
    uint64_t GetLength() override { return written; }
    uint64_t GetPosition() override { return written; }
    bool CanRead() override { return false; }
    bool CanWrite() override { return true; }
    bool CanSeek() override { return false; }

    uint64_t written = 0;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bytes per second.
double BlockingRate(const std::string& url) {
    DiscardStream sink;
    std::string lastModified;
    std::string etag;
    const auto start = std::chrono::steady_clock::now();
    Worker::DownloadFileToStream(&sink, url, lastModified, etag);
    const double seconds = Seconds(start);
    if (sink.written != kLargeFile) throw std::runtime_error("blocking download came out short");
    return sink.written / seconds;
}

// Bytes per second, as curl measures its own transfer (process start-up
// left out).
double CurlRate(const std::string& url) {
    const std::string command = "curl -s -o /dev/null -w '%{size_download} %{time_total}' '" + url + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run curl");
    double size = 0;
    double seconds = 0;
    const int fields = std::fscanf(pipe, "%lf %lf", &size, &seconds);
    if (pclose(pipe) != 0 || fields != 2 || size != kLargeFile || seconds <= 0) {
        throw std::runtime_error("curl failed; is it installed (scripts/install-deps)?");
    }
    return size / seconds;
}

// Mean bytes per body step as a share of the 4096-byte ceiling.
double SteppedShare(const std::string& url, uint32_t pauseMs) {
    DiscardStream sink;
    std::shared_ptr<IDownloader> download = Downloader::CreateInstance(&sink, url, "KorvidManager");
    auto& downloader = dynamic_cast<Downloader&>(*download);
    uint64_t bodySteps = 0;
    while (downloader.GetState() != 5) {
        const bool body = downloader.GetState() == 4 && download->GetReceivedByteCount() < download->GetTotalByteCount();
        download->Think();
        if (body) ++bodySteps;
        if (pauseMs) VekTimerUtil::MakeDelay(pauseMs);
    }
    if (sink.written != kSteppedFile || bodySteps == 0) throw std::runtime_error("stepped download came out short");
    return double(sink.written) / (double(bodySteps) * Downloader::kBlockSize);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        korvid_test::TempDir folder;
        folder.write("large.bin", std::string(kLargeFile, 'k'));
        folder.write("stepped.bin", std::string(kSteppedFile, 's'));
        korvid_test::StaticFileServer server(folder.path());
        const std::string base = "http://" + server.Address() + "/";

        double ours = 0;
        double curl = 0;
        for (int i = 0; i < rounds; ++i) {
            ours = std::max(ours, BlockingRate(base + "large.bin"));
            curl = std::max(curl, CurlRate(base + "large.bin"));
        }
        std::printf("blocking download of 64 MiB: %.0f MB/s, curl %.0f MB/s, ratio %.2f (goal >= 0.50)\n",
                    ours / 1e6, curl / 1e6, ours / curl);

        double ticked = 0;
        double tight = 0;
        for (int i = 0; i < rounds; ++i) {
            ticked = std::max(ticked, SteppedShare(base + "stepped.bin", 1));
            tight = std::max(tight, SteppedShare(base + "stepped.bin", 0));
        }
        std::printf("Downloader, one step per 1 ms tick: %.0f bytes per body step, %.3f of the 4096-byte ceiling "
                    "(goal >= 0.90)\n",
                    ticked * Downloader::kBlockSize, ticked);
        std::printf("Downloader, steps back to back (for information): %.3f of the ceiling\n", tight);
        const bool met = ours / curl >= 0.5 && ticked >= 0.9;
        std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
        return met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download_bench: %s\n", e.what());
        return 2;
    }
}
