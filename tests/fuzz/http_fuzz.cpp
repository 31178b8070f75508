// The HTTP response reader fed in pieces: the first input byte decides how
// the rest arrives (piece sizes, time-outs between pieces, the receiving
// buffer and Receive or FillBuf), the rest is what the server sent. Every
// call must return, no call may deliver more body than was sent, and
// nothing but the documented std::out_of_range (a header line too short for
// its value) may leave it.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "vek/streams/INonblockingStream.h"
#include "vek/http/vek_http.h"

namespace {

// Serves the response a piece at a time, a time-out now and then, and then
// reports the connection closed. Requests are taken whole.
class PieceStream : public INonblockingStream {
public:
    PieceStream(const uint8_t* data, size_t size, uint8_t plan) : data_(data), size_(size), plan_(plan) {}

    uint32_t Read(void* destination, uint32_t length, uint32_t) override {
        ++reads_;
        if (position_ >= size_) {
            last_ = STREAM_MSG_CLOSED;
            return 0;
        }
        // A time-out every few reads when the plan asks for them.
        if ((plan_ & 0x80) && reads_ % ((plan_ & 0x3) + 2) == 0) {
            last_ = STREAM_MSG_TIMEOUT;
            return 0;
        }
        const size_t piece = static_cast<size_t>((plan_ >> 2) & 0x7) * 97 + 1;
        const size_t n = std::min({static_cast<size_t>(length), piece, size_ - position_});
        std::copy(data_ + position_, data_ + position_ + n, static_cast<uint8_t*>(destination));
        position_ += n;
        last_ = STREAM_MSG_DONE;
        return static_cast<uint32_t>(n);
    }
    bool IsReadByteWaiting() override { return position_ < size_; }
    uint32_t Write(const void*, uint32_t length, uint32_t) override {
        last_ = STREAM_MSG_DONE;
        return length;
    }
    StreamMsg GetLastMsg() override { return last_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint8_t plan_;
    size_t position_ = 0;
    uint64_t reads_ = 0;
    StreamMsg last_ = STREAM_MSG_DONE;
};

}  // namespace

KORVID_FUZZ_TARGET(http) {
    if (size == 0) return 0;
    const uint8_t plan = data[0];
    const size_t sent = size - 1;
    PieceStream stream(data + 1, sent, plan);
    auto http = vek_http::CreateInstance(&stream, "KorvidManager");
    FuzzCheck(http->StartGet("h", "/", 5000, {}) == STREAM_MSG_DONE);

    // Each call takes at least one byte or meets a time-out or the end, so
    // a bounded number of calls settles every response.
    const size_t calls = 4 * sent + 16;
    StreamMsg m = STREAM_MSG_TIMEOUT;
    try {
        for (size_t i = 0; i < calls && m == STREAM_MSG_TIMEOUT; ++i) m = http->GetHeaders(0);
    } catch (const std::out_of_range&) {
        return 0;
    }
    FuzzCheck(m != STREAM_MSG_TIMEOUT);
    if (m != STREAM_MSG_DONE) return 0;

    size_t delivered = 0;
    if (plan & 0x40) {
        std::string text;
        m = STREAM_MSG_TIMEOUT;
        for (size_t i = 0; i < calls && m == STREAM_MSG_TIMEOUT; ++i) m = http->FillBuf(text, 0);
        delivered = text.size();
    } else {
        std::vector<uint8_t> buffer(static_cast<size_t>(plan & 0x3f) * 13 + 1);
        m = STREAM_MSG_DONE;
        for (size_t i = 0; i < calls && (m == STREAM_MSG_DONE || m == STREAM_MSG_TIMEOUT); ++i) {
            uint32_t got = 0;
            m = http->Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), &got, 0);
            FuzzCheck(got <= buffer.size());
            delivered += got;
        }
    }
    FuzzCheck(m != STREAM_MSG_DONE && m != STREAM_MSG_TIMEOUT);
    FuzzCheck(delivered <= sent);
    return 0;
}
