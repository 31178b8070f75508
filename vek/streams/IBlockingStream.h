#pragma once
// A seekable stream whose calls return when done: files, memory buffers and
// container blobs. Failures of Read and Write show only as a short count. A
// stream is used by one thread at a time and never locks itself.
// Implementations are released through VekDeleter::DeleteInstance by the
// shared pointer their factory returns, never through this interface.
#include <cstdint>

#include "vek/files/vek_file.h"

class IBlockingStream {
public:
    // Bytes read; 0 at the end or on failure.
    virtual uint32_t Read(void* destination, uint32_t length) = 0;
    // Bytes written.
    virtual uint32_t Write(const void* source, uint32_t length) = 0;
    virtual bool Seek(int64_t offset, seek_type origin) = 0;
    virtual uint64_t GetLength() = 0;
    virtual uint64_t GetPosition() = 0;
    virtual bool CanRead() = 0;
    virtual bool CanWrite() = 0;
    virtual bool CanSeek() = 0;

protected:
    ~IBlockingStream() = default;
};
