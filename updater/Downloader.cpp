#include "updater/Downloader.h"

#include <algorithm>
#include <stdexcept>

#include "vek/net/VekClientFactory.h"
#include "vek/http/VekHttpFactory.h"
#include "vek/http/VekHttpUtil.h"
#include "vek/threads/VekTimerUtil.h"

const char Downloader::kStalled[] = "Download stalled: the server stopped sending";

namespace {

constexpr uint32_t kSendTimeoutMs = 1000;

}  // namespace

std::shared_ptr<IDownloader> Downloader::CreateInstance(IBlockingStream* output, const std::string& url,
                                                        const std::string& userAgent, uint32_t stallLimitMs) {
    return std::shared_ptr<IDownloader>(new Downloader(output, url, userAgent, stallLimitMs), VekDeleter::deleter());
}

Downloader::Downloader(IBlockingStream* output, const std::string& url, const std::string& userAgent,
                       uint32_t stallLimitMs)
    : client_(VekClientFactory::CreateInstance()),
      output_(output),
      url_(url),
      userAgent_(userAgent),
      stallLimitMs_(stallLimitMs) {}

void Downloader::Think() {
    switch (state_) {
        case 0:
            Connect();
            break;
        case 1:
            WaitConnect();
            break;
        case 2:
            SendRequest();
            break;
        case 3:
            ReadHeaders();
            break;
        case 4:
            ReceiveBlock();
            break;
        default:
            break;
    }
}

void Downloader::Progress() { lastProgress_ = VekTimerUtil::RefreshTimer(); }

// Nothing else bounds how long a server may keep the connection open and
// silent: without this the updater would show a download that never ends.
void Downloader::CheckStall() const {
    if (VekTimerUtil::GetElapsedMs(lastProgress_) >= stallLimitMs_) throw std::runtime_error(kStalled);
}

void Downloader::Connect() {
    // Only http:// is fetched; anything else waits here for good, without
    // an error, as the updater expects.
    if (!net_parse_url(url_, host_, port_, path_)) return;
    const int32_t answer = client_->connect_to_host(host_.c_str(), static_cast<int32_t>(port_), 0);
    if (answer == 2) {
        state_ = 1;
    } else if (answer == 0) {
        state_ = 2;
    } else {
        throw std::runtime_error("Error connecting to host : " + host_);
    }
    Progress();
}

void Downloader::WaitConnect() {
    const int32_t answer = client_->wait_connect(0);
    if (answer == 2) {
        CheckStall();
        return;
    }
    if (answer != 0) throw std::runtime_error("Error waiting to connect to host");
    state_ = 2;
    Progress();
}

void Downloader::SendRequest() {
    std::shared_ptr<INonblockingStream> stream = client_->get_stream();
    std::shared_ptr<IVekHttp> http = VekHttpFactory::CreateInstance(stream.get(), userAgent_.c_str());
    if (http->StartGet(host_, path_, true, kSendTimeoutMs, std::string(), std::string()) != STREAM_MSG_DONE) {
        throw std::runtime_error("StartGet didn't succeed in a reasonable amount of time");
    }
    stream_ = stream;
    http_ = http;
    state_ = 3;
    Progress();
}

void Downloader::ReadHeaders() {
    const StreamMsg status = http_->GetHeaders(0);
    if (status == STREAM_MSG_TIMEOUT) {
        CheckStall();
        return;
    }
    if (status != STREAM_MSG_DONE) throw std::runtime_error("Error trying to get HTTP headers");
    const int32_t code = http_->GetResultCode();
    if (code != 200) {
        throw std::runtime_error("Got HTTP result code " + std::to_string(code) +
                                 " when trying to GET from URL: " + url_);
    }
    totalBytes_ = http_->GetContentLength();
    state_ = 4;
    Progress();
}

void Downloader::ReceiveBlock() {
    if (receivedBytes_ >= totalBytes_) {
        state_ = 5;
        return;
    }
    uint8_t block[kBlockSize];
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, totalBytes_ - receivedBytes_));
    uint32_t received = 0;
    const StreamMsg status = http_->Receive(block, want, &received, 0);
    if (status == STREAM_MSG_TIMEOUT || (status == STREAM_MSG_DONE && received == 0)) {
        CheckStall();
        return;
    }
    if (status != STREAM_MSG_DONE) throw std::runtime_error("Error when receiving HTTP stream");
    // A short write (a full disk) would otherwise pass for a complete
    // download until the digest check.
    if (output_->Write(block, received) != received) throw std::runtime_error("Unable to write the downloaded data");
    receivedBytes_ += received;
    Progress();
}
