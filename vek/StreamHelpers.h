#pragma once
// Helpers over blocking streams. One thread at a time per stream.
#include <string>

#include "vek/IBlockingStream.h"

class StreamHelpers {
public:
    // Every byte from the current position to the end, read in blocks of
    // 4096 bytes until a block comes back short. A null stream gives "".
    static std::string StreamToString(IBlockingStream* stream);
};
