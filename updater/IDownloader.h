#pragma once
// One HTTP download advanced in small non-blocking steps from the window's
// tick. Used by one thread.
#include <cstdint>
#include <string>

class IDownloader {
public:
    // One connection step, one header read, or as much of the body as has
    // arrived (bounded in bytes and time, see Downloader.h); throws
    // std::runtime_error on failure.
    virtual void Think() = 0;
    // The response's Content-Length once the headers are in; 0 before.
    virtual uint64_t GetTotalByteCount() = 0;
    // Body bytes written to the output so far.
    virtual uint64_t GetReceivedByteCount() = 0;
    // The whole body has arrived. Counts alone cannot tell a response without
    // Content-Length (total 0 once complete) from one whose headers are still
    // awaited; a download that knows its own state answers that here, so the
    // updater can verify, and fail, an unsized download instead of waiting
    // for ever. The default is the counts' answer for sized responses.
    virtual bool IsComplete() {
        uint64_t total = GetTotalByteCount();
        return total != 0 && GetReceivedByteCount() == total;
    }

    // The response's headers have been read and taken.
    virtual bool HasHeaders() { return GetTotalByteCount() != 0; }
    // What identifies the server's copy for a later ranged request: its
    // strong ETag, else its Last-Modified; empty until the headers are in,
    // and when the server gave neither (the download cannot be resumed).
    virtual std::string GetValidator() { return std::string(); }

    virtual ~IDownloader() = default;
};
