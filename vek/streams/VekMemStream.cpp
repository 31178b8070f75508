/*
 * Keeps a stream as a byte vector plus one 64-bit position that reading and writing share, so
 * bytes just written can be read back only after seeking to them. length_ repeats data_.size() and
 * is refreshed by Write alone. Seek changes nothing but the position and may put it past the end,
 * where Read returns 0 and the next successful Write closes the gap.
 */
#include "vek/streams/VekMemStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

std::shared_ptr<IBlockingStream> VekMemStream::CreateInstance() {
    // The constructor is private, which rules out std::make_shared, so the pointer and its deleter
    // are passed in by hand.
    return std::shared_ptr<IBlockingStream>(new VekMemStream(), VekDeleter::deleter());
}

std::shared_ptr<IBlockingStream> VekMemStream::CreateInstance(const void* data, uint32_t length) {
    std::shared_ptr<IBlockingStream> stream = CreateInstance();
    if (stream->Write(data, length) != length) return nullptr;
    // Write left the position at length; without the rewind the first Read would return 0.
    stream->Seek(0, VEK_SEEK_START);
    return stream;
}

VekMemStream::~VekMemStream() = default;

void VekMemStream::DeleteInstance() { delete this; }

uint32_t VekMemStream::Read(void* destination, uint32_t length) {
    // Has to come before the subtraction below, which is unsigned and would wrap for a position
    // past the end.
    if (position_ >= length_) return 0;
    const uint64_t n = std::min<uint64_t>(length, length_ - position_);
    if (n == 0 || !destination) return 0;
    std::memcpy(destination, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<uint32_t>(n);
}

bool VekMemStream::Reserve(uint64_t size) {
    if (size > data_.max_size()) return false;
    if (size <= data_.capacity()) return true;
    const uint64_t doubled = static_cast<uint64_t>(data_.capacity()) * 2;
    try {
        // With a capacity of 100, size 101 asks for 200 and size 500 asks for 500.
        data_.reserve(static_cast<size_t>(std::min<uint64_t>(std::max(size, doubled), data_.max_size())));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Overwrites in place and extends where needed; a position past the end is
// first filled up with zero bytes.
uint32_t VekMemStream::Write(const void* source, uint32_t length) {
    // Even an empty write fills a gap up to the position with zero bytes.
    if ((!source && length) || position_ > UINT64_MAX - length) return 0;
    const uint64_t end = position_ + length;
    if (end > data_.size()) {
        // Growing comes first so that a failure leaves data, length and position as they were; the
        // resize then stays within the capacity.
        if (!Reserve(end)) return 0;
        data_.resize(static_cast<size_t>(end));
    }
    if (length) std::memcpy(data_.data() + position_, source, length);
    position_ = end;
    length_ = data_.size();
    return length;
}

bool VekMemStream::Seek(int64_t offset, seek_type origin) {
    if (origin == VEK_SEEK_START) {
        if (offset < 0) return false;
        position_ = static_cast<uint64_t>(offset);
        return true;
    }
    const uint64_t base = origin == VEK_SEEK_END ? length_ : position_;
    if (offset < 0) {
        // Magnitude taken in unsigned arithmetic so INT64_MIN is safe.
        const uint64_t back = 0 - static_cast<uint64_t>(offset);
        if (back > base) return false;
        position_ = base - back;
    } else {
        position_ = base + static_cast<uint64_t>(offset);
    }
    return true;
}

uint64_t VekMemStream::GetLength() { return length_; }

uint64_t VekMemStream::GetPosition() { return position_; }

bool VekMemStream::CanRead() { return true; }

bool VekMemStream::CanWrite() { return true; }

bool VekMemStream::CanSeek() { return true; }
