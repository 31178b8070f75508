#include "updater/Downloader.h"

#include <algorithm>

#include "updater/DownloadRefused.h"
#include "vek/net/VekClientFactory.h"
#include "vek/http/VekHttpFactory.h"
#include "vek/http/VekHttpUtil.h"
#include "vek/streams/IVekFileStream.h"
#include "vek/threads/VekTimerUtil.h"

const char Downloader::kStalled[] = "Download stalled: the server stopped sending";
const char Downloader::kTooLarge[] = "Download refused: the server offers a larger file than the update may have";

namespace {

constexpr uint32_t kSendTimeoutMs = 1000;
constexpr int32_t kPartialContent = 206;
constexpr int32_t kRangeNotSatisfiable = 416;

// A weak ETag ("W/...") may stand for bytes that differ; If-Range takes only
// a strong one.
bool IsStrongETag(const std::string& etag) { return !etag.empty() && etag.compare(0, 2, "W/") != 0; }

}  // namespace

std::shared_ptr<IDownloader> Downloader::CreateInstance(IBlockingStream* output, const std::string& url,
                                                        const std::string& userAgent, uint32_t stallLimitMs) {
    return CreateInstance(output, url, userAgent, DownloadOptions(), stallLimitMs);
}

std::shared_ptr<IDownloader> Downloader::CreateInstance(IBlockingStream* output, const std::string& url,
                                                        const std::string& userAgent, const DownloadOptions& options,
                                                        uint32_t stallLimitMs) {
    return std::shared_ptr<IDownloader>(new Downloader(output, url, userAgent, options, stallLimitMs),
                                        VekDeleter::deleter());
}

Downloader::Downloader(IBlockingStream* output, const std::string& url, const std::string& userAgent,
                       const DownloadOptions& options, uint32_t stallLimitMs)
    : client_(VekClientFactory::CreateInstance()),
      output_(output),
      url_(url),
      userAgent_(userAgent),
      options_(options),
      stallLimitMs_(stallLimitMs) {
    // A range is asked for only where a validator can guard it: without one,
    // a changed file would be stitched onto the old bytes unnoticed.
    if (options_.validator.empty()) options_.resumeFrom = 0;
    bodyOffset_ = options_.resumeFrom;
}

void Downloader::Think() {
    switch (state_) {
        case 0: Connect(); break;
        case 1: WaitConnect(); break;
        case 2: SendRequest(); break;
        case 3: ReadHeaders(); break;
        case 4: ReceiveSlice(); break;
        default: break;
    }
}

std::string Downloader::GetValidator() {
    if (!HasHeaders()) return std::string();
    const std::string etag = http_->GetETag();
    return IsStrongETag(etag) ? etag : http_->GetLastModified();
}

void Downloader::Progress() { lastProgress_ = VekTimerUtil::RefreshTimer(); }

// Nothing else bounds how long a server may keep the connection open and
// silent: without this the updater would show a download that never ends.
void Downloader::CheckStall() const {
    if (VekTimerUtil::GetElapsedMs(lastProgress_) >= stallLimitMs_) throw std::runtime_error(kStalled);
}

void Downloader::Connect() {
    if (!LookUp()) return;
    const int32_t answer = client_->connect_to_host(address_.c_str(), static_cast<int32_t>(port_), 0);
    if (answer == 2) {
        state_ = 1;
    } else if (answer == 0) {
        state_ = 2;
    } else {
        throw std::runtime_error("Error connecting to host : " + host_);
    }
    Progress();
}

// True once the address is known. A name lookup may take seconds, so it runs
// on its own thread and this step only asks how it stands.
bool Downloader::LookUp() {
    if (!address_.empty()) return true;
    if (!lookup_) {
        // Only http:// is fetched; anything else waits here for good,
        // without an error, as the updater expects.
        if (!net_parse_url(url_, host_, port_, path_)) return false;
        lookup_ = VekNameLookup::CreateInstance(host_);
        Progress();
    }
    switch (lookup_->Poll(address_)) {
        case VEK_LOOKUP_DONE: lookup_.reset(); return true;
        case VEK_LOOKUP_FAILED: throw std::runtime_error("Error connecting to host : " + host_);
        default: CheckStall(); return false;
    }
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

vek_http_headers Downloader::RequestHeaders() const {
    vek_http_headers headers{{"Cache-Control", "no-cache"}, {"Connection", "close"}};
    if (options_.resumeFrom > 0) {
        headers["Range"] = "bytes=" + std::to_string(options_.resumeFrom) + "-";
        headers["If-Range"] = options_.validator;
    }
    return headers;
}

void Downloader::SendRequest() {
    std::shared_ptr<INonblockingStream> stream = client_->get_stream();
    std::shared_ptr<IVekHttp> http = VekHttpFactory::CreateInstance(stream.get(), userAgent_.c_str());
    if (http->StartGet(host_, path_, kSendTimeoutMs, RequestHeaders()) != STREAM_MSG_DONE) {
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
    if (options_.resumeFrom > 0 && !TakeResumedAnswer(code)) {
        StartOver();
        return;
    }
    if (code != 200 && !(code == kPartialContent && options_.resumeFrom > 0)) {
        throw std::runtime_error("Got HTTP result code " + std::to_string(code) +
                                 " when trying to GET from URL: " + url_);
    }
    TakeLength();
    state_ = 4;
    Progress();
}

// The answer to a ranged request: 206 from the offset on is appended, 200 is
// the whole file again (written over the old bytes); anything else that
// concerns the range means asking again for the whole file.
bool Downloader::TakeResumedAnswer(int32_t code) {
    if (code == kPartialContent) return RangeStartsAtOffset();
    if (code == kRangeNotSatisfiable) return false;
    if (code == 200) {
        RewindOutput();
        options_.resumeFrom = 0;
        bodyOffset_ = 0;
    }
    return true;
}

bool Downloader::RangeStartsAtOffset() {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t total = 0;
    if (!VekHttpUtil::ParseContentRange(http_->GetContentRange(), first, last, total)) return false;
    const uint64_t length = http_->GetContentLength();
    return first == options_.resumeFrom && length == last - first + 1 && (total == 0 || total == last + 1);
}

// A new connection asking for the whole file; the old bytes go.
void Downloader::StartOver() {
    http_.reset();
    stream_.reset();
    RewindOutput();
    options_.resumeFrom = 0;
    bodyOffset_ = 0;
    state_ = 0;
    Progress();
}

void Downloader::RewindOutput() {
    // A file is emptied, so that a shorter new body leaves no old tail.
    if (auto* file = dynamic_cast<IVekFileStream*>(output_)) {
        file->Truncate(0);
        return;
    }
    if (!output_->Seek(0, VEK_SEEK_START)) throw std::runtime_error("Unable to write the downloaded data");
}

void Downloader::TakeLength() {
    const uint64_t length = http_->GetContentLength();
    // Checked before a byte is written: the bound is what the signed control
    // file says the file has, and a server offering more is not believed.
    if (bodyOffset_ + length > options_.maxBytes) throw DownloadRefused(kTooLarge);
    totalBytes_ = length == 0 ? 0 : bodyOffset_ + length;
    receivedBytes_ = length == 0 ? 0 : bodyOffset_;
}

void Downloader::ReceiveSlice() {
    if (receivedBytes_ >= totalBytes_) {
        state_ = 5;
        return;
    }
    const uint32_t start = VekTimerUtil::RefreshTimer();
    uint64_t moved = 0;
    while (receivedBytes_ < totalBytes_ && moved < kSliceBytes) {
        const uint32_t got = ReceiveBlock();
        if (got == 0) break;
        moved += got;
        if (VekTimerUtil::GetElapsedMs(start) >= kSliceMs) break;
    }
    if (moved == 0) {
        CheckStall();
        return;
    }
    Progress();
}

uint32_t Downloader::ReceiveBlock() {
    if (block_.empty()) block_.resize(kBlockSize);
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, totalBytes_ - receivedBytes_));
    uint32_t received = 0;
    const StreamMsg status = http_->Receive(block_.data(), want, &received, 0);
    if (status == STREAM_MSG_TIMEOUT || (status == STREAM_MSG_DONE && received == 0)) return 0;
    if (status != STREAM_MSG_DONE) throw std::runtime_error("Error when receiving HTTP stream");
    // A short write (a full disk) would otherwise pass for a complete
    // download until the digest check.
    if (output_->Write(block_.data(), received) != received) {
        throw std::runtime_error("Unable to write the downloaded data");
    }
    receivedBytes_ += received;
    return received;
}
