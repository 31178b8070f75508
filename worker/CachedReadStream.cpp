#include "worker/CachedReadStream.h"

#include <algorithm>
#include <cstring>

namespace {

// A header, an index and a blob's start: enough for an identification
// without ever reading a block twice.
constexpr size_t kBlocksKept = 4;

}  // namespace

CachedReadStream::CachedReadStream(IBlockingStream* source) : source_(source) {}

uint32_t CachedReadStream::Read(void* destination, uint32_t length) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    while (done < length) {
        const uint64_t start = position_ - position_ % kBlockBytes;
        const Block* block = BlockAt(start);
        const size_t offset = static_cast<size_t>(position_ - start);
        if (!block || offset >= block->bytes.size()) {
            break;
        }
        const uint32_t take = static_cast<uint32_t>(std::min<size_t>(block->bytes.size() - offset, length - done));
        std::memcpy(out + done, block->bytes.data() + offset, take);
        done += take;
        position_ += take;
    }
    return done;
}

uint32_t CachedReadStream::Write(const void*, uint32_t) { return 0; }

bool CachedReadStream::Seek(int64_t offset, seek_type origin) {
    int64_t base = 0;
    switch (origin) {
        case VEK_SEEK_START: base = 0; break;
        case VEK_SEEK_CURRENT: base = static_cast<int64_t>(position_); break;
        case VEK_SEEK_END: base = static_cast<int64_t>(GetLength()); break;
        default: return false;
    }
    const int64_t target = base + offset;
    if (target < 0) {
        return false;
    }
    position_ = static_cast<uint64_t>(target);
    return true;
}

uint64_t CachedReadStream::GetLength() {
    if (!lengthKnown_) {
        length_ = source_->GetLength();
        lengthKnown_ = true;
    }
    return length_;
}

const CachedReadStream::Block* CachedReadStream::BlockAt(uint64_t start) {
    for (const Block& block : blocks_) {
        if (block.start == start) {
            return &block;
        }
    }
    if (start >= GetLength() || !source_->Seek(static_cast<int64_t>(start), VEK_SEEK_START)) {
        return nullptr;
    }
    Block fresh;
    fresh.start = start;
    fresh.bytes.resize(static_cast<size_t>(std::min<uint64_t>(kBlockBytes, GetLength() - start)));
    size_t filled = 0;
    while (filled < fresh.bytes.size()) {
        const uint32_t got =
            source_->Read(fresh.bytes.data() + filled, static_cast<uint32_t>(fresh.bytes.size() - filled));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    fresh.bytes.resize(filled);
    if (blocks_.size() < kBlocksKept) {
        blocks_.push_back(std::move(fresh));
        return &blocks_.back();
    }
    Block& slot = blocks_[nextVictim_];
    nextVictim_ = (nextVictim_ + 1) % kBlocksKept;
    slot = std::move(fresh);
    return &slot;
}
