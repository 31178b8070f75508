// The worker's blocking HTTP download.
#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vek/net/IVekClient.h"
#include "vek/http/IVekHttp.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/net/VekClientFactory.h"
#include "vek/http/VekHttpFactory.h"
#include "vek/http/VekHttpUtil.h"
#include "vek/streams/VekMemStreamFactory.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/text/numstr.h"
#include "vek/json/vek_json.h"
#include "vek/text/vekm_utf8.h"
#include "worker/ServerAddress.h"
#include "worker/Worker.h"

const char Worker::kNothingCached[] = "No update control file: the download failed and none is cached";
const char Worker::kDownloadStalled[] = "Download stalled: the server stopped sending";
const char Worker::kDownloadCancelled[] = "Download cancelled: the program is closing";
const char Worker::kDownloadTooLarge[] = "Download refused: the server offers a larger file than expected";

namespace {

const char kUserAgent[] = "KorvidManager";
// Every wait on the network is cut into slices this long, so that a request
// to quit is seen within about this time even while the server is silent.
constexpr uint32_t kWaitSliceMs = 100;
constexpr uint32_t kSendTimeoutMs = 5000;
// As the updater's Downloader: one receive per 64 KiB rather than per
// kilobyte, so that the calls around each receive cost nothing beside the
// transfer itself.
constexpr uint32_t kBlockSize = 64u << 10;

// Ends a download that has gone stallLimitMs without progress, or whose
// worker is closing. Nothing in the HTTP client itself bounds how long a
// silent server may keep a connection open, and the worker thread is joined
// at exit, so without this a silent server would hang the program's exit.
class StallGuard {
public:
    StallGuard(const std::atomic<bool>* quit, uint32_t limitMs)
        : quit_(quit), limitMs_(limitMs), since_(VekTimerUtil::RefreshTimer()) {}

    // Cheap enough for every block: the clock is read only once the
    // transfer next goes quiet.
    void Progress() { moved_ = true; }

    void CheckQuit() const {
        if (quit_ && quit_->load()) throw std::runtime_error(Worker::kDownloadCancelled);
    }

    // Called after a wait that brought nothing.
    void CheckIdle() {
        CheckQuit();
        if (moved_) {
            moved_ = false;
            since_ = VekTimerUtil::RefreshTimer();
        } else if (VekTimerUtil::GetElapsedMs(since_) >= limitMs_) {
            throw std::runtime_error(Worker::kDownloadStalled);
        }
    }

private:
    const std::atomic<bool>* quit_;
    uint32_t limitMs_;
    uint32_t since_;
    bool moved_ = false;
};

// "Connection failed" with the server tried and the setting that names it,
// so that the user knows what to check or change.
std::runtime_error ConnectionFailed(const std::string& url, const std::string& host, uint32_t port) {
    if (host.empty()) {
        return std::runtime_error("Connection failed: " + url + " is not an http:// address");
    }
    const std::string server = host + ":" + std::to_string(port);
    std::string setting = "an address from the update server's control file";
    const auto is = [&](ServerAddress (*which)()) {
        try {
            const ServerAddress address = which();
            return address.Host() == host && address.Port() == port;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (is(&ServerAddress::UpdateServer)) {
        setting = "the update server, set by KORVID_UPDATE_SERVER";
    } else if (is(&ServerAddress::DiscDatabaseServer)) {
        setting = "the disc database server, set by KORVID_DISCDB_SERVER";
    }
    return std::runtime_error("Connection failed: " + server + " did not answer (" + setting + ")");
}

}  // namespace

void Worker::DownloadFileToStream(IBlockingStream* output, const std::string& url, std::string& lastModified,
                                  std::string& etag, const std::atomic<bool>* quit, uint32_t stallLimitMs,
                                  uint64_t maxBytes) {
    StallGuard guard(quit, stallLimitMs);
    guard.CheckQuit();

    std::string host;
    std::string path;
    uint32_t port = 80;
    if (!net_parse_url(url, host, port, path)) throw ConnectionFailed(url, std::string(), port);

    // Released in reverse order: the HTTP object before the stream it reads,
    // the stream before the client; the connection closes with the last.
    std::shared_ptr<IVekClient> client = VekClientFactory::CreateInstance();
    int32_t answer = client->connect_to_host(host.c_str(), static_cast<int32_t>(port), kWaitSliceMs);
    while (answer == 2) {
        guard.CheckIdle();
        answer = client->wait_connect(kWaitSliceMs);
    }
    if (answer != 0) throw ConnectionFailed(url, host, port);
    guard.Progress();

    std::shared_ptr<INonblockingStream> stream = client->get_stream();
    std::shared_ptr<IVekHttp> http = VekHttpFactory::CreateInstance(stream.get(), kUserAgent);

    if (http->StartGet(host, path, true, kSendTimeoutMs, lastModified, etag) != STREAM_MSG_DONE) {
        throw std::runtime_error("HTTP failure when trying to GET");
    }

    // A server trickling its header bytes is not told apart from a silent
    // one: the headers as a whole must come within the stall limit.
    for (;;) {
        const StreamMsg status = http->GetHeaders(kWaitSliceMs);
        if (status == STREAM_MSG_DONE) break;
        if (status != STREAM_MSG_TIMEOUT) throw std::runtime_error("Error trying to get headers via HTTP GET");
        guard.CheckIdle();
        VekTimerUtil::MakeDelay(1);
    }
    guard.Progress();

    const int32_t code = http->GetResultCode();
    if (code == 304) return;
    if (code != 200) {
        throw std::runtime_error("HTTP GET error.  Expected result 200, but got " + std::to_string(code));
    }

    lastModified = http->GetLastModified();
    etag = http->GetETag();

    const uint32_t length = http->GetContentLength();
    // Refused before a byte is written, so that a hostile server costs
    // neither the disc space nor the time of its announced length.
    if (length > maxBytes) throw std::runtime_error(kDownloadTooLarge);
    uint32_t written = 0;
    std::vector<uint8_t> buffer(std::min<uint32_t>(kBlockSize, std::max<uint32_t>(length, 1)));
    uint8_t* const block = buffer.data();
    const uint32_t blockSize = static_cast<uint32_t>(buffer.size());
    while (written < length) {
        guard.CheckQuit();
        uint32_t received = 0;
        const StreamMsg status = http->Receive(block, std::min(blockSize, length - written), &received, kWaitSliceMs);
        if (status == STREAM_MSG_TIMEOUT || (status == STREAM_MSG_DONE && received == 0)) {
            guard.CheckIdle();
            continue;
        }
        if (status != STREAM_MSG_DONE) throw std::runtime_error("Error receiving stream over HTTP");
        // A short write (a full disk) would otherwise pass for a complete
        // download.
        if (output->Write(block, received) != received) {
            throw std::runtime_error("Unable to write the downloaded data");
        }
        written += received;
        guard.Progress();
    }
}
