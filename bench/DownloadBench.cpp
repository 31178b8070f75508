// HTTP downloads from local servers on 127.0.0.1, each figure a ratio to a
// reference measured in the same run:
//
// 1. Worker::DownloadFileToStream fetching a 64 MiB file, against curl
//    fetching the same file. Both throw the bytes away, so only the transfer
//    is compared. Goal: at least 0.9 of curl's rate (the start-up fetches
//    read 64 KiB a receive, as the Downloader does).
// 2. The step-by-step Downloader fetching a 150 MB file into a file, as the
//    updater does, with Think called from a simulated 1 ms window tick
//    (a 1 ms pause between calls), against curl writing the same file.
//    Goal: at least 0.5 of curl's rate. Also printed: the longest single
//    Think, which the window waits for (goal: well under 100 ms).
// 3. A 150 MB download cut by the server at half way and resumed with a
//    ranged request: bytes transferred in total against the file's size.
//    Goal: at most 1.05 (a download started over would be about 1.5).
//
// The rates are the best of several rounds, so that other work on the
// machine disturbs them as little as possible.
//
// Usage: download_bench [rounds]   (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/LocalHttpServer.h"
#include "support/StaticFileServer.h"
#include "support/TempDir.h"
#include "updater/Downloader.h"
#include "vek/files/vek_file.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/Worker.h"

namespace {

constexpr uint32_t kLargeFile = 64u << 20;
constexpr uint32_t kArchiveFile = 150000000;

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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Bytes per second.
double BlockingRate(const std::string& url) {
    DiscardStream sink;
    std::string lastModified;
    std::string etag;
    const auto start = Clock::now();
    Worker::DownloadFileToStream(&sink, url, lastModified, etag);
    const double seconds = Seconds(start);
    if (sink.written != kLargeFile) throw std::runtime_error("blocking download came out short");
    return sink.written / seconds;
}

// Bytes per second, as curl measures its own transfer (process start-up
// left out).
double CurlRate(const std::string& url, const std::string& output, double expected) {
    const std::string command = "curl -s -o '" + output + "' -w '%{size_download} %{time_total}' '" + url + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run curl");
    double size = 0;
    double seconds = 0;
    const int fields = std::fscanf(pipe, "%lf %lf", &size, &seconds);
    if (pclose(pipe) != 0 || fields != 2 || size != expected || seconds <= 0) {
        throw std::runtime_error("curl failed; is it installed (scripts/install-deps)?");
    }
    return size / seconds;
}

struct Stepped {
    double rate = 0;       // bytes per second
    double longestMs = 0;  // the longest single Think
};

// Thinks, one simulated window tick apart, until the download is complete;
// the longest Think is noted. Exceptions from Think pass through.
void TickUntilDone(IDownloader& download, double& longestMs) {
    auto& downloader = dynamic_cast<Downloader&>(download);
    while (downloader.GetState() != 5) {
        const auto before = Clock::now();
        download.Think();
        longestMs = std::max(longestMs, Seconds(before) * 1000);
        VekTimerUtil::MakeDelay(1);
    }
}

Stepped SteppedRate(const std::string& url, const std::string& path) {
    vek_delete(path);
    auto file = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_CREATE_NEW);
    auto download = Downloader::CreateInstance(file.get(), url, "KorvidManager");
    Stepped result;
    const auto start = Clock::now();
    TickUntilDone(*download, result.longestMs);
    const double seconds = Seconds(start);
    if (file->GetLength() != kArchiveFile) throw std::runtime_error("stepped download came out short");
    result.rate = kArchiveFile / seconds;
    return result;
}

// Bytes the server sent in all, over the file's size, for a download cut at
// half way and then resumed.
double ResumedShare(korvid_test::TempDir& served, const std::string& url, const std::string& path) {
    served.write("archive.bin.cut", std::to_string(kArchiveFile / 2));
    vek_delete(path);
    auto file = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_CREATE_NEW);
    auto first = Downloader::CreateInstance(file.get(), url, "KorvidManager");
    double longestMs = 0;
    try {
        TickUntilDone(*first, longestMs);
        throw std::runtime_error("the server did not cut the first attempt");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != "Error when receiving HTTP stream") throw;
    }
    const uint64_t firstBytes = first->GetReceivedByteCount();
    DownloadOptions options;
    options.resumeFrom = file->GetLength();
    options.validator = first->GetValidator();
    options.maxBytes = kArchiveFile;
    auto second = Downloader::CreateInstance(file.get(), url, "KorvidManager", options);
    TickUntilDone(*second, longestMs);
    const uint64_t secondBytes = second->GetReceivedByteCount() - dynamic_cast<Downloader&>(*second).GetBodyOffset();
    if (file->GetLength() != kArchiveFile || options.resumeFrom == 0) throw std::runtime_error("resume failed");
    return double(firstBytes + secondBytes) / kArchiveFile;
}

std::string Noise(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 99;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    try {
        korvid_test::TempDir folder;
        korvid_test::TempDir out;
        folder.write("large.bin", std::string(kLargeFile, 'k'));
        folder.write("archive.bin", Noise(kArchiveFile));
        korvid_test::StaticFileServer server(folder.path());
        const std::string base = "http://" + server.Address() + "/";

        double ours = 0;
        double curl = 0;
        for (int i = 0; i < rounds; ++i) {
            ours = std::max(ours, BlockingRate(base + "large.bin"));
            curl = std::max(curl, CurlRate(base + "large.bin", "/dev/null", kLargeFile));
        }
        std::printf("blocking download of 64 MiB: %.0f MB/s, curl %.0f MB/s, ratio %.2f (goal >= 0.90)\n", ours / 1e6,
                    curl / 1e6, ours / curl);

        Stepped stepped;
        double curlFile = 0;
        for (int i = 0; i < rounds; ++i) {
            const Stepped s = SteppedRate(base + "archive.bin", out.file("stepped.bin"));
            stepped.rate = std::max(stepped.rate, s.rate);
            stepped.longestMs = std::max(stepped.longestMs, s.longestMs);
            curlFile = std::max(curlFile, CurlRate(base + "archive.bin", out.file("curl.bin"), kArchiveFile));
        }
        const double steppedRatio = stepped.rate / curlFile;
        std::printf(
            "Downloader, 150 MB into a file, Think every 1 ms tick: %.0f MB/s, curl %.0f MB/s, ratio %.2f "
            "(goal >= 0.50); longest Think %.1f ms\n",
            stepped.rate / 1e6, curlFile / 1e6, steppedRatio, stepped.longestMs);

        // The file server of the tests answers ranges and can cut an answer.
        korvid_test::LocalHttpServer ranged(folder.path());
        const double share = ResumedShare(folder, ranged.Url("/files/archive.bin"), out.file("resumed.bin"));
        std::printf("150 MB cut at half way and resumed: %.3f of the file's size transferred (goal <= 1.05)\n", share);

        const bool met = ours / curl >= 0.9 && steppedRatio >= 0.5 && share <= 1.05;
        std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
        return met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download_bench: %s\n", e.what());
        return 2;
    }
}
