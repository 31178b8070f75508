/*
 * Serves the caller's buffer through one cursor, position_, which Read alone advances.
 * IsReadByteWaiting and GetLastMsg are worked out from it, so both change as soon as the last byte
 * is taken.
 */
#include "vek/streams/NonblockingStreamTester.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<INonblockingStream> NonblockingStreamTester::GetInstance(const void* data, uint32_t length) {
    return std::shared_ptr<INonblockingStream>(new NonblockingStreamTester(data, length), VekDeleter::deleter());
}

// Null data counts as length 0, so such a stream reports itself closed from the start.
NonblockingStreamTester::NonblockingStreamTester(const void* data, uint32_t length)
    : data_(static_cast<const uint8_t*>(data)), length_(data ? length : 0) {}

void NonblockingStreamTester::DeleteInstance() { delete this; }

uint32_t NonblockingStreamTester::Read(void* destination, uint32_t length, uint32_t) {
    // Since position_ never passes length_, the subtraction cannot wrap: with 10 bytes and
    // position_ at 8, a request for 4 gives 2.
    const uint32_t n = std::min(length, length_ - position_);
    if (n == 0 || !destination) return 0;
    std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return n;
}

bool NonblockingStreamTester::IsReadByteWaiting() { return position_ < length_; }

uint32_t NonblockingStreamTester::Write(const void*, uint32_t, uint32_t) { return 0; }

StreamMsg NonblockingStreamTester::GetLastMsg() { return position_ < length_ ? STREAM_MSG_DONE : STREAM_MSG_CLOSED; }
