#include "vek/http/vek_http.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vek/streams/StreamFull.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/text/numstr.h"
#include "vek/text/vekm.h"

namespace {

// CR or LF inside any part of the request would let that part start lines of
// its own (request splitting), so such a request is never written.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool StartsWith(const std::string& upper, const char* name) { return upper.compare(0, std::strlen(name), name) == 0; }

// numstr's readers wrap a value too large for their type: a Content-Length
// of 2^32 + 1 would read as 1 (a cut body taken as whole) and a chunk size
// of 2^32 as the last chunk. Digits are taken as those readers take them;
// a value beyond 32 bits fails instead.
bool ReadSize(const std::string& text, int32_t base, uint32_t& value) {
    uint64_t v = 0;
    bool started = false;
    for (const char c : text) {
        if (!numstr::is_digit(c, base)) {
            if (started && base == 10) break;
            continue;
        }
        started = true;
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (v > UINT32_MAX) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// A peer that trickles bytes keeps every read short of its time-out; the
// calls that loop over reads therefore also stop once their own time-out has
// passed. Never before a second, though: a call whose bytes are all there
// must not end early merely because its thread got little time to run (the
// byte bounds, not this, keep a call with time-out 0 short).
constexpr uint32_t kMinCallMs = 1000;

bool PastTimeOut(uint32_t start_ms, uint32_t timeout_ms) {
    return VekTimerUtil::GetElapsedMs(start_ms) > std::max(timeout_ms, kMinCallMs);
}

}  // namespace

std::shared_ptr<IVekHttp> vek_http::CreateInstance(INonblockingStream* stream, const char* user_agent) {
    return std::shared_ptr<IVekHttp>(new vek_http(stream, user_agent), VekDeleter::deleter());
}

vek_http::vek_http(INonblockingStream* stream, const char* user_agent)
    : stream_(stream), userAgent_(user_agent ? user_agent : "") {}

void vek_http::DeleteInstance() { delete this; }

// --- Requests ---

vek_http_headers vek_http::ConditionalHeaders(bool close, const std::string& last_modified, const std::string& etag) {
    vek_http_headers headers;
    headers["Cache-Control"] = "no-cache";
    if (close) headers["Connection"] = "close";
    if (!last_modified.empty()) headers["If-Modified-Since"] = last_modified;
    if (!etag.empty()) headers["If-None-Match"] = etag;
    return headers;
}

StreamMsg vek_http::StartGet(const std::string& host, const std::string& path, uint32_t timeout_ms,
                             const vek_http_headers& headers) {
    requestBodyLength_ = 0;
    requestBodySent_ = 0;
    return StartGetOrHead("GET", host, path, timeout_ms, headers);
}

StreamMsg vek_http::StartGet(const std::string& host, const std::string& path, bool close, uint32_t timeout_ms,
                             const std::string& last_modified, const std::string& etag) {
    return StartGet(host, path, timeout_ms, ConditionalHeaders(close, last_modified, etag));
}

StreamMsg vek_http::StartHead(const std::string& host, const std::string& path, bool close, uint32_t timeout_ms,
                              const std::string& last_modified, const std::string& etag) {
    requestBodyLength_ = 0;
    requestBodySent_ = 0;
    return StartGetOrHead("HEAD", host, path, timeout_ms, ConditionalHeaders(close, last_modified, etag));
}

StreamMsg vek_http::StartPost(const std::string& host, const std::string& path, uint32_t body_length,
                              uint32_t timeout_ms, const vek_http_headers& headers) {
    requestBodyLength_ = body_length;
    requestBodySent_ = 0;
    return StartGetOrHead("POST", host, path, timeout_ms, headers);
}

StreamMsg vek_http::StartPost(const std::string& host, const std::string& path, uint32_t body_length, bool close,
                              uint32_t timeout_ms, const std::string& last_modified, const std::string& etag) {
    return StartPost(host, path, body_length, timeout_ms, ConditionalHeaders(close, last_modified, etag));
}

StreamMsg vek_http::StartGetOrHead(const char* method, const std::string& host, const std::string& path,
                                   uint32_t timeout_ms, const vek_http_headers& headers) {
    contentLength_ = 0;
    bodyReceived_ = 0;
    chunked_ = false;
    chunkState_ = ChunkState::SizeLine;
    chunkSizeLine_.clear();
    resultCode_ = 0;
    lastModified_.clear();
    etag_.clear();
    contentRange_.clear();
    sendBufOffset_ = 0;
    fillPending_ = false;

    std::vector<std::string> lines;
    lines.push_back(std::string(method) + " " + path + " HTTP/1.1");
    lines.push_back("Host: " + host);
    lines.push_back("User-Agent: " + userAgent_);
    if (requestBodyLength_ != 0) lines.push_back("Content-Length: " + numstr::ToStr(requestBodyLength_, 10, 0));
    for (const auto& h : headers) lines.push_back(h.first + ": " + h.second);
    if (std::any_of(lines.begin(), lines.end(), HasLineBreak)) return STREAM_MSG_ERROR;
    lines.emplace_back();

    for (const auto& line : lines) {
        const StreamMsg m = StreamFull::WriteCRLF(stream_, line.data(), static_cast<uint32_t>(line.size()), timeout_ms);
        if (m != STREAM_MSG_DONE) return m;
    }
    headerLine_.clear();
    headerBytes_ = 0;
    return STREAM_MSG_DONE;
}

StreamMsg vek_http::Send(const void* data, uint32_t length, uint32_t* sent, uint32_t timeout_ms) {
    if (sent) *sent = 0;
    if (requestBodySent_ >= requestBodyLength_) return STREAM_MSG_CLOSED;
    const uint32_t n = std::min(length, requestBodyLength_ - requestBodySent_);
    uint32_t count = stream_->Write(data, n, timeout_ms);
    const StreamMsg m = stream_->GetLastMsg();
    if (m != STREAM_MSG_DONE) return m;
    count = std::min(count, n);
    if (sent) *sent = count;
    requestBodySent_ += count;
    return STREAM_MSG_DONE;
}

StreamMsg vek_http::SendBuf(const std::string& text, uint32_t timeout_ms) {
    for (;;) {
        const size_t offset = std::min(sendBufOffset_, text.size());
        uint32_t sent = 0;
        const StreamMsg m = Send(text.data() + offset, static_cast<uint32_t>(text.size() - offset), &sent, timeout_ms);
        if (m != STREAM_MSG_DONE) {
            // After a time-out the next call with the same text goes on from
            // here instead of sending its start a second time.
            if (m != STREAM_MSG_TIMEOUT) sendBufOffset_ = 0;
            return m;
        }
        sendBufOffset_ += sent;
    }
}

// --- Response headers ---

StreamMsg vek_http::ReadByte(uint8_t* byte, uint32_t timeout_ms) {
    const uint32_t got = stream_->Read(byte, 1, timeout_ms);
    const StreamMsg m = stream_->GetLastMsg();
    if (got == 1) return STREAM_MSG_DONE;
    // No byte yet no complaint either: nothing arrived, like a time-out.
    return m == STREAM_MSG_DONE ? STREAM_MSG_TIMEOUT : m;
}

StreamMsg vek_http::GetHeaders(uint32_t timeout_ms) {
    if (broken_) return STREAM_MSG_ERROR;
    const uint32_t start = VekTimerUtil::RefreshTimer();
    for (;;) {
        // The partial line stays, as after any time-out.
        if (PastTimeOut(start, timeout_ms)) return STREAM_MSG_TIMEOUT;
        uint8_t b = 0;
        const StreamMsg m = ReadByte(&b, timeout_ms);
        if (m == STREAM_MSG_TIMEOUT) return m;
        if (m != STREAM_MSG_DONE) {
            broken_ = true;
            return m;
        }
        if (++headerBytes_ > kMaxHeaderBytes) {
            broken_ = true;
            return STREAM_MSG_ERROR;
        }
        if (b == '\r') continue;
        if (b != '\n') {
            if (headerLine_.size() >= kMaxLineLength) {
                broken_ = true;
                return STREAM_MSG_ERROR;
            }
            headerLine_.push_back(static_cast<char>(b));
            continue;
        }
        if (headerLine_.empty()) return STREAM_MSG_DONE;
        bool accepted = false;
        try {
            accepted = ProcessHeader(headerLine_);
        } catch (...) {
            // A line too short for its value: the response is unusable.
            broken_ = true;
            throw;
        }
        if (!accepted) {
            broken_ = true;
            return STREAM_MSG_ERROR;
        }
        headerLine_.clear();
    }
}

// The value sits at a fixed offset that assumes the name, a colon and one
// space; std::string::substr throws std::out_of_range for a line shorter than
// that offset.
bool vek_http::ProcessHeader(const std::string& line) {
    const std::string upper = vekm::str_toupper(line);
    if (StartsWith(upper, "HTTP/1.")) {
        resultCode_ = numstr::ToInt32(line.substr(8, 4));
        return true;
    }
    if (StartsWith(upper, "TRANSFER-ENCODING")) {
        std::string value = vekm::trim(line.substr(19));
        // vekm::trim keeps trailing blanks unless the text begins with one,
        // and the usual single space after the colon lies before offset 19.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        if (vekm::str_toupper(value) != "CHUNKED") return false;
        chunked_ = true;
        chunkState_ = ChunkState::SizeLine;
        chunkSize_ = 0;
        chunkConsumed_ = 0;
        chunkSizeLine_.clear();
        return true;
    }
    if (StartsWith(upper, "CONTENT-LENGTH")) return ReadSize(line.substr(16), 10, contentLength_);
    if (StartsWith(upper, "CONTENT-ENCODING")) return false;
    if (StartsWith(upper, "CONTENT-RANGE")) {
        contentRange_ = line.substr(15);
        return true;
    }
    if (StartsWith(upper, "LAST-MODIFIED")) {
        lastModified_ = line.substr(15);
        return true;
    }
    if (StartsWith(upper, "ETAG")) {
        etag_ = line.substr(6);
        return true;
    }
    return true;
}

// --- Response body ---

StreamMsg vek_http::Receive(void* buffer, uint32_t length, uint32_t* received, uint32_t timeout_ms) {
    if (broken_) return STREAM_MSG_ERROR;
    uint32_t scratch = 0;
    uint32_t* count = received ? received : &scratch;
    *count = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    StreamMsg m;
    if (chunked_)
        m = ReceiveChunked(out, length, count, timeout_ms);
    else if (contentLength_ != 0)
        m = ReceiveSized(out, length, count, timeout_ms);
    else
        m = ReceiveUnsized(out, length, count, timeout_ms);
    if (m == STREAM_MSG_ERROR) broken_ = true;
    return m;
}

StreamMsg vek_http::ReceiveSized(uint8_t* buffer, uint32_t length, uint32_t* count, uint32_t timeout_ms) {
    if (bodyReceived_ >= contentLength_) return STREAM_MSG_CLOSED;
    // Asking for nothing is no reason to fail the response.
    if (length == 0) return STREAM_MSG_DONE;
    const uint32_t n = std::min(length, contentLength_ - bodyReceived_);
    const uint32_t got = std::min(stream_->Read(buffer, n, timeout_ms), n);
    const StreamMsg m = stream_->GetLastMsg();
    // A source that reports its end together with its last bytes (a fixed
    // stream) must not lose them; the end shows on the next call.
    if (m == STREAM_MSG_DONE || got > 0) {
        bodyReceived_ += got;
        *count = got;
        return STREAM_MSG_DONE;
    }
    return m == STREAM_MSG_TIMEOUT ? STREAM_MSG_TIMEOUT : STREAM_MSG_ERROR;
}

// Without a length the body ends when the server closes the connection, so a
// close (or a failure, which is how some platforms report it) is its end.
StreamMsg vek_http::ReceiveUnsized(uint8_t* buffer, uint32_t length, uint32_t* count, uint32_t timeout_ms) {
    if (length == 0) return STREAM_MSG_DONE;
    const uint32_t got = std::min(stream_->Read(buffer, length, timeout_ms), length);
    const StreamMsg m = stream_->GetLastMsg();
    if (m == STREAM_MSG_DONE || got > 0) {
        *count = got;
        return STREAM_MSG_DONE;
    }
    return m == STREAM_MSG_TIMEOUT ? STREAM_MSG_TIMEOUT : STREAM_MSG_CLOSED;
}

StreamMsg vek_http::ReceiveChunked(uint8_t* buffer, uint32_t length, uint32_t* count, uint32_t timeout_ms) {
    // Bytes already delivered by this call must reach the caller, so a
    // time-out after them ends the call as a success with what there is.
    auto timedOut = [count]() { return *count > 0 ? STREAM_MSG_DONE : STREAM_MSG_TIMEOUT; };
    const uint32_t start = VekTimerUtil::RefreshTimer();
    // Framing read by this call: many tiny chunks with long size lines would
    // otherwise keep one call reading far beyond the caller's buffer.
    size_t framing = 0;
    while (*count < length) {
        if (PastTimeOut(start, timeout_ms)) return timedOut();
        if (*count > 0 && framing > kMaxLineLength) return STREAM_MSG_DONE;
        switch (chunkState_) {
            case ChunkState::SizeLine: {
                const StreamMsg m = ReadChunkSizeByte(timeout_ms);
                if (m == STREAM_MSG_TIMEOUT) return timedOut();
                if (m != STREAM_MSG_DONE) return STREAM_MSG_ERROR;
                ++framing;
                break;
            }
            case ChunkState::Data: {
                if (chunkSize_ == 0) {
                    chunkState_ = ChunkState::Trailer;
                    trailerBytes_ = 0;
                    trailerContent_ = false;
                    trailerAfterCr_ = false;
                    break;
                }
                const uint32_t n = std::min(length - *count, chunkSize_ - chunkConsumed_);
                const uint32_t got = std::min(stream_->Read(buffer + *count, n, timeout_ms), n);
                const StreamMsg m = stream_->GetLastMsg();
                if (m == STREAM_MSG_TIMEOUT || (m == STREAM_MSG_DONE && got == 0)) return timedOut();
                if (m != STREAM_MSG_DONE) return STREAM_MSG_ERROR;
                chunkConsumed_ += got;
                *count += got;
                if (chunkConsumed_ < chunkSize_) break;
                chunkState_ = ChunkState::DataEnd;
                [[fallthrough]];
            }
            case ChunkState::DataEnd: {
                const StreamMsg m = ReadChunkDataEnd(timeout_ms);
                if (m == STREAM_MSG_TIMEOUT) return timedOut();
                if (m != STREAM_MSG_DONE) return STREAM_MSG_ERROR;
                framing += 2;
                break;
            }
            case ChunkState::Trailer: {
                const StreamMsg m = SkipTrailer(start, timeout_ms);
                return m == STREAM_MSG_TIMEOUT ? timedOut() : m;
            }
            case ChunkState::Finished: return STREAM_MSG_CLOSED;
        }
    }
    return STREAM_MSG_DONE;
}

// Handles one byte of a chunk-size line. 0 when a byte was taken (the state
// moves to Data at the LF), 2 on time-out, 1 on failure or an overlong line.
StreamMsg vek_http::ReadChunkSizeByte(uint32_t timeout_ms) {
    uint8_t b = 0;
    const StreamMsg m = ReadByte(&b, timeout_ms);
    if (m == STREAM_MSG_TIMEOUT) return m;
    if (m != STREAM_MSG_DONE) return STREAM_MSG_ERROR;
    if (b == '\r') return STREAM_MSG_DONE;
    if (b == '\n') {
        // Chunk extensions follow a ';'; their letters must not be read as
        // further hexadecimal digits.
        const std::string size = chunkSizeLine_.substr(0, chunkSizeLine_.find(';'));
        if (!ReadSize(size, 16, chunkSize_)) return STREAM_MSG_ERROR;
        chunkConsumed_ = 0;
        chunkSizeLine_.clear();
        chunkState_ = ChunkState::Data;
        return STREAM_MSG_DONE;
    }
    if (chunkSizeLine_.size() >= kMaxLineLength) return STREAM_MSG_ERROR;
    chunkSizeLine_.push_back(static_cast<char>(b));
    return STREAM_MSG_DONE;
}

// The CR LF that closes a chunk's data, taken a byte at a time so that a
// time-out between the two can be resumed; anything else there fails. The
// chunk size line holds the CR seen so far.
StreamMsg vek_http::ReadChunkDataEnd(uint32_t timeout_ms) {
    for (;;) {
        uint8_t b = 0;
        const StreamMsg m = ReadByte(&b, timeout_ms);
        if (m == STREAM_MSG_TIMEOUT) return m;
        if (m != STREAM_MSG_DONE) return STREAM_MSG_ERROR;
        if (b == '\n') {
            chunkSizeLine_.clear();
            chunkState_ = ChunkState::SizeLine;
            return STREAM_MSG_DONE;
        }
        if (b != '\r' || !chunkSizeLine_.empty()) return STREAM_MSG_ERROR;
        chunkSizeLine_.push_back('\r');
    }
}

// Trailer lines after the last chunk are of no use here: skip them up to the
// empty line that ends the message, or until a read fails or times out; then
// the body is complete (0, state Finished). Nothing is kept, so an endless
// trailer line costs no memory; a trailer beyond its bound fails the
// response (1), as an overlong line does. When the call's own time is up
// first, 2: the state stays, and the next call goes on counting.
StreamMsg vek_http::SkipTrailer(uint32_t start_ms, uint32_t timeout_ms) {
    for (;;) {
        if (PastTimeOut(start_ms, timeout_ms)) return STREAM_MSG_TIMEOUT;
        uint8_t b = 0;
        if (ReadByte(&b, timeout_ms) != STREAM_MSG_DONE) break;
        if (++trailerBytes_ > kMaxTrailerBytes) return STREAM_MSG_ERROR;
        if (b == '\n') {
            if (!trailerContent_) break;
            trailerContent_ = false;
            trailerAfterCr_ = false;
        } else if (b == '\r') {
            if (trailerAfterCr_) trailerContent_ = true;
            trailerAfterCr_ = true;
        } else {
            trailerContent_ = true;
            trailerAfterCr_ = false;
        }
    }
    chunkState_ = ChunkState::Finished;
    return STREAM_MSG_DONE;
}

StreamMsg vek_http::FillBuf(std::string& text, uint32_t timeout_ms) {
    // After a time-out the text already holds the start of the body; clearing
    // it again would lose that.
    if (!fillPending_) text.clear();
    fillPending_ = false;
    const uint32_t start = VekTimerUtil::RefreshTimer();
    uint8_t buffer[1024];
    for (;;) {
        uint32_t got = 0;
        StreamMsg m = Receive(buffer, sizeof(buffer), &got, timeout_ms);
        text.append(reinterpret_cast<const char*>(buffer), got);
        if (m == STREAM_MSG_DONE) {
            // A body without end must neither fill memory nor keep this one
            // call running: past the size bound the response fails; past the
            // time-out the call ends as a time-out and the next one goes on.
            if (text.size() > kMaxFillBufBytes) {
                broken_ = true;
                return STREAM_MSG_ERROR;
            }
            if (!PastTimeOut(start, timeout_ms)) continue;
            m = STREAM_MSG_TIMEOUT;
        }
        if (m == STREAM_MSG_TIMEOUT) fillPending_ = true;
        return m;
    }
}
