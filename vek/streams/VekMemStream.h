#pragma once
// A blocking stream over a growable byte buffer that it owns. Writing inside
// the data overwrites, writing across the end extends it, writing beyond the
// end leaves a zero-filled gap; seeks beyond the end are allowed. Appending
// costs amortised constant time per byte. One thread at a time; nothing
// throws except std::bad_alloc from the factories (a write that cannot be
// stored returns 0).
#include <cstdint>
#include <memory>
#include <vector>

#include "vek/streams/IBlockingStream.h"
#include "vek/base/VekDeleter.h"

class VekMemStream : public IBlockingStream, public VekDeleter {
public:
    // Never returns an empty pointer: an empty stream at position 0.
    static std::shared_ptr<IBlockingStream> CreateInstance();
    // A copy of the bytes, positioned at 0; empty pointer if the copy is not
    // written whole.
    static std::shared_ptr<IBlockingStream> CreateInstance(const void* data, uint32_t length);

    uint32_t Read(void* destination, uint32_t length) override;
    uint32_t Write(const void* source, uint32_t length) override;
    bool Seek(int64_t offset, seek_type origin) override;
    uint64_t GetLength() override;
    uint64_t GetPosition() override;
    bool CanRead() override;
    bool CanWrite() override;
    bool CanSeek() override;
    virtual ~VekMemStream();
    void DeleteInstance() override;

private:
    VekMemStream() = default;
    // Room for `size` bytes, at least doubling the capacity when it grows.
    bool Reserve(uint64_t size);

    uint64_t position_ = 0;
    uint64_t length_ = 0;
    std::vector<uint8_t> data_;
};
