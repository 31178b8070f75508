#include "vek/streams/StreamFull.h"

#include "vek/threads/VekTimerUtil.h"

namespace {

bool KeepsTrying(StreamMsg m) { return m == STREAM_MSG_DONE || m == STREAM_MSG_TIMEOUT; }

// The shared write loop: every byte sent is 0, otherwise the stream's own
// failure, or 2 once the time is up.
StreamMsg WriteAll(INonblockingStream* stream, const uint8_t* source, uint32_t length, uint32_t timeout_ms) {
    const uint32_t start = VekTimerUtil::RefreshTimer();
    uint32_t remaining = length;
    while (VekTimerUtil::GetElapsedMs(start) < timeout_ms) {
        uint32_t sent = stream->Write(source, remaining, timeout_ms);
        if (sent > remaining) sent = remaining;
        source += sent;
        remaining -= sent;
        if (remaining == 0) return STREAM_MSG_DONE;
        const StreamMsg m = stream->GetLastMsg();
        if (!KeepsTrying(m)) return m;
        VekTimerUtil::MakeDelay(1);
    }
    return STREAM_MSG_TIMEOUT;
}

}  // namespace

StreamMsg StreamFull::Read(INonblockingStream* stream, void* destination, uint32_t length, uint32_t& received,
                           uint32_t timeout_ms) {
    received = 0;
    if (!stream) return STREAM_MSG_ERROR;
    auto* out = static_cast<uint8_t*>(destination);
    const uint32_t start = VekTimerUtil::RefreshTimer();
    uint32_t remaining = length;
    while (VekTimerUtil::GetElapsedMs(start) < timeout_ms) {
        // A stream never reports more than it was asked for; clamp anyway so
        // a faulty one cannot run the count past the buffer.
        uint32_t got = stream->Read(out, remaining, timeout_ms);
        if (got > remaining) got = remaining;
        received += got;
        out += got;
        remaining -= got;
        if (remaining == 0) return STREAM_MSG_DONE;
        const StreamMsg m = stream->GetLastMsg();
        if (!KeepsTrying(m)) return received > 0 ? STREAM_MSG_DONE : m;
        VekTimerUtil::MakeDelay(1);
    }
    return received > 0 ? STREAM_MSG_DONE : STREAM_MSG_TIMEOUT;
}

StreamMsg StreamFull::Read(INonblockingStream* stream, void* destination, uint32_t length, uint32_t timeout_ms) {
    uint32_t received = 0;
    const StreamMsg m = Read(stream, destination, length, received, timeout_ms);
    return m == STREAM_MSG_DONE && received == length ? STREAM_MSG_DONE : STREAM_MSG_ERROR;
}

StreamMsg StreamFull::Write(INonblockingStream* stream, const void* source, uint32_t length, uint32_t timeout_ms) {
    if (!stream) return STREAM_MSG_ERROR;
    return WriteAll(stream, static_cast<const uint8_t*>(source), length, timeout_ms);
}

StreamMsg StreamFull::WriteCRLF(INonblockingStream* stream, const void* source, uint32_t length, uint32_t timeout_ms) {
    if (!stream) return STREAM_MSG_ERROR;
    const StreamMsg m = WriteAll(stream, static_cast<const uint8_t*>(source), length, timeout_ms);
    if (m != STREAM_MSG_DONE) return m;
    static const uint8_t crlf[2] = {0x0D, 0x0A};
    return WriteAll(stream, crlf, 2, timeout_ms);
}

// A byte that did arrive is kept even when the stream reports in the same
// call that it is now used up, so the last line of a source that closes right
// after it is not cut short.
StreamMsg StreamFull::ReadUntilCRLF(INonblockingStream* stream, std::string& line, uint32_t timeout_ms) {
    line.clear();
    if (!stream) return STREAM_MSG_ERROR;
    bool after_cr = false;
    for (;;) {
        char b = 0;
        const uint32_t got = stream->Read(&b, 1, timeout_ms);
        const StreamMsg m = stream->GetLastMsg();
        if (got == 1) {
            line.push_back(b);
            if (b == '\n') {
                line.resize(line.size() - (after_cr ? 2 : 1));
                return STREAM_MSG_DONE;
            }
            after_cr = b == '\r';
        }
        if (m != STREAM_MSG_DONE) return m;
    }
}
