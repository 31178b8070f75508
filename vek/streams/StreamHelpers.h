#pragma once
// Helpers over blocking streams. One thread at a time per stream.
#include <cstddef>
#include <string>

#include "vek/streams/IBlockingStream.h"

class StreamHelpers {
public:
    // Every byte from the current position to the end, read in blocks of
    // 4096 bytes until a block comes back short. A null stream gives "".
    static std::string StreamToString(IBlockingStream* stream);

    // The same for files from outside (a drive anyone may have prepared),
    // whose size must not decide how much memory is taken: at most limit
    // bytes. False, with text emptied, when the stream holds more; only
    // limit + 1 bytes are read to find that out. A null stream gives "".
    static bool StreamToStringLimited(IBlockingStream* stream, size_t limit, std::string& text);
};
