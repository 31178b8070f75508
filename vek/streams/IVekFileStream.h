#pragma once
// A blocking stream over an open file, which can also change the file's size.
#include <cstdint>

#include "vek/streams/IBlockingStream.h"

class IVekFileStream : public IBlockingStream {
public:
    // Sets the file's size and leaves the position at the start; throws
    // std::runtime_error "Truncate failed".
    virtual void Truncate(uint64_t length) = 0;
    // True when everything written has reached the storage device.
    virtual bool Flush() = 0;

protected:
    ~IVekFileStream() = default;
};
