#pragma once
// A stream whose every transfer waits at most a given number of milliseconds
// and records how it ended (GetLastMsg). A single Read or Write may move fewer
// bytes than asked; callers loop or use StreamFull. One thread at a time.
// Implementations are released through VekDeleter::DeleteInstance by the
// shared pointer their factory returns, never through this interface.
#include <cstdint>

// How the last non-blocking transfer ended. The sockets and the HTTP client
// use the same values.
enum StreamMsg : uint32_t {
    STREAM_MSG_DONE = 0,  // transfer done; the stream is healthy
    STREAM_MSG_ERROR = 1,
    STREAM_MSG_TIMEOUT = 2,  // nothing more could move in time; try again
    STREAM_MSG_CLOSED = 3,   // the peer closed, or a fixed source is used up
};

class INonblockingStream {
public:
    // Bytes read by this call.
    virtual uint32_t Read(void* destination, uint32_t length, uint32_t timeout_ms) = 0;
    // At least one byte can be read without waiting.
    virtual bool IsReadByteWaiting() = 0;
    // Bytes written by this call.
    virtual uint32_t Write(const void* source, uint32_t length, uint32_t timeout_ms) = 0;
    virtual StreamMsg GetLastMsg() = 0;

protected:
    ~INonblockingStream() = default;
};
