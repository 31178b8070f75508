#pragma once
// CachedReadStream: reads another stream in whole blocks and keeps the last
// few, so that a reader making many small reads and seeks near the same
// places (a container's header, its index, its first blob) costs one read
// of the source per block rather than a seek and a read per field, and the
// source's length is asked once.
//
// Threading: one thread at a time, as the source. Errors: never throws of its
// own; a failed read of the source reads as the end of the stream.
// Ownership: the source belongs to the caller and must outlive this stream.
// Read only: Write writes nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vek/streams/IBlockingStream.h"

class CachedReadStream : public IBlockingStream {
public:
    explicit CachedReadStream(IBlockingStream* source);
    ~CachedReadStream() = default;

    CachedReadStream(const CachedReadStream&) = delete;
    CachedReadStream& operator=(const CachedReadStream&) = delete;

    uint32_t Read(void* destination, uint32_t length) override;
    uint32_t Write(const void* source, uint32_t length) override;
    bool Seek(int64_t offset, seek_type origin) override;
    uint64_t GetLength() override;
    uint64_t GetPosition() override { return position_; }
    bool CanRead() override { return true; }
    bool CanWrite() override { return false; }
    bool CanSeek() override { return true; }

    // The size of a block: one page, which holds a whole header or index of
    // a usual image.
    static constexpr uint32_t kBlockBytes = 4096;

private:
    struct Block {
        uint64_t start = 0;
        std::vector<uint8_t> bytes;
    };
    const Block* BlockAt(uint64_t start);

    IBlockingStream* source_;
    uint64_t position_ = 0;
    uint64_t length_ = 0;
    bool lengthKnown_ = false;
    std::vector<Block> blocks_;
    size_t nextVictim_ = 0;
};
