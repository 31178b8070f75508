/*
 * Drains a blocking stream into a string through a fixed stack buffer.
 */
#include "vek/StreamHelpers.h"

std::string StreamHelpers::StreamToString(IBlockingStream* stream) {
    std::string text;
    if (!stream) return text;
    constexpr uint32_t kBlock = 4096;
    char block[kBlock];
    for (;;) {
        const uint32_t got = stream->Read(block, kBlock);
        // The clamp keeps append inside block whatever count Read reports.
        text.append(block, got < kBlock ? got : kBlock);
        if (got < kBlock) return text;
    }
}
