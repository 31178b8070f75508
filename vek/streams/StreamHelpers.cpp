/*
 * Drains a blocking stream into a string block by block, taking a short count as the end. A failed
 * read is short too, so the bytes gathered before it are returned like a complete content.
 */
#include "vek/streams/StreamHelpers.h"

#include <algorithm>

namespace {

constexpr uint32_t kBlock = 4096;

}  // namespace

std::string StreamHelpers::StreamToString(IBlockingStream* stream) {
    std::string text;
    if (!stream) return text;
    char block[kBlock];
    for (;;) {
        const uint32_t got = stream->Read(block, kBlock);
        text.append(block, got < kBlock ? got : kBlock);
        if (got < kBlock) return text;
    }
}

bool StreamHelpers::StreamToStringLimited(IBlockingStream* stream, size_t limit, std::string& text) {
    text.clear();
    if (!stream) return true;
    char block[kBlock];
    for (;;) {
        // One byte beyond the limit is enough to tell an oversized stream.
        const size_t room = limit - text.size() + 1;
        // With a limit of 10000 the requests are 4096, 4096 and 1809; if the last is filled, the
        // size is 10001 and the stream is refused.
        const uint32_t wanted = static_cast<uint32_t>(std::min<size_t>(kBlock, room));
        const uint32_t got = std::min(stream->Read(block, wanted), wanted);
        text.append(block, got);
        if (text.size() > limit) {
            text.clear();
            return false;
        }
        if (got < wanted) return true;
    }
}
