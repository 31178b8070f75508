/*
 * Adapts three caller-supplied functions to the stream interface: GetInstance moves them into a
 * new object, and each call goes straight to the matching one. Whatever the functions have
 * captured therefore lives until the stream is deleted.
 */
#include "vek/streams/NonblockingStreamCallbacks.h"

#include <utility>

std::shared_ptr<INonblockingStream> NonblockingStreamCallbacks::GetInstance(ReadFunction read, WriteFunction write,
                                                                            MsgFunction last_msg) {
    return std::shared_ptr<INonblockingStream>(
        new NonblockingStreamCallbacks(std::move(read), std::move(write), std::move(last_msg)), VekDeleter::deleter());
}

NonblockingStreamCallbacks::NonblockingStreamCallbacks(ReadFunction read, WriteFunction write, MsgFunction last_msg)
    : read_(std::move(read)), write_(std::move(write)), last_msg_(std::move(last_msg)) {}

void NonblockingStreamCallbacks::DeleteInstance() { delete this; }

uint32_t NonblockingStreamCallbacks::Read(void* destination, uint32_t length, uint32_t timeout_ms) {
    // An empty std::function throws std::bad_function_call at this call, not at construction.
    return read_(destination, length, timeout_ms);
}

// A caller that relies on this answer can still wait inside read_.
bool NonblockingStreamCallbacks::IsReadByteWaiting() { return true; }

uint32_t NonblockingStreamCallbacks::Write(const void* source, uint32_t length, uint32_t timeout_ms) {
    return write_(source, length, timeout_ms);
}

StreamMsg NonblockingStreamCallbacks::GetLastMsg() { return last_msg_(); }
