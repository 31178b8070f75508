#pragma once
// One HTTP download advanced in small non-blocking steps from the window's
// tick. Used by one thread.
#include <cstdint>

class IDownloader {
public:
    // One connection step, one header read or one block of at most 4096
    // bytes; throws std::runtime_error on failure.
    virtual void Think() = 0;
    // The response's Content-Length once the headers are in; 0 before.
    virtual uint64_t GetTotalByteCount() = 0;
    // Body bytes written to the output so far.
    virtual uint64_t GetReceivedByteCount() = 0;

    virtual ~IDownloader() = default;
};
