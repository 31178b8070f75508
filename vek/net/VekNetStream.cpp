/*
 * Turns stream calls into single socket transfers. Read and Write pass the outcome to Record,
 * which keeps it for GetLastMsg, and return only the byte count. A count of 0 therefore needs
 * GetLastMsg to tell a time-out from a close or an error.
 */
#include "vek/net/VekNetStream.h"

#include <algorithm>
#include <cstdint>

namespace {

// net_send and net_receive take signed 32-bit lengths.
int32_t ClampLength(uint32_t length) { return static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)); }

}  // namespace

std::shared_ptr<INonblockingStream> VekNetStream::CreateInstance(vek_socket socket) {
    return std::shared_ptr<INonblockingStream>(new VekNetStream(socket, nullptr), VekDeleter::deleter());
}

std::shared_ptr<INonblockingStream> VekNetStream::CreateInstance(std::shared_ptr<vek_socket_presenter> presenter) {
    // The socket is read before the move below empties presenter.
    const vek_socket s = presenter ? presenter->GetSocket() : VEK_INVALID_SOCKET;
    return std::shared_ptr<INonblockingStream>(new VekNetStream(s, std::move(presenter)), VekDeleter::deleter());
}

void VekNetStream::DeleteInstance() { delete this; }

VekNetStream::~VekNetStream() = default;

void VekNetStream::Record(net_result result) {
    switch (result) {
        case NET_RESULT_DONE: lastMsg_ = STREAM_MSG_DONE; break;
        case NET_RESULT_TIMEOUT: lastMsg_ = STREAM_MSG_TIMEOUT; break;
        case NET_RESULT_CLOSED: lastMsg_ = STREAM_MSG_CLOSED; break;
        default: lastMsg_ = STREAM_MSG_ERROR; break;
    }
}

uint32_t VekNetStream::Read(void* destination, uint32_t length, uint32_t timeout_ms) {
    int32_t count = 0;
    // A length of 3000000000 is cut to 2147483647, and a length of 0 records an error.
    Record(net_receive(socket_, destination, ClampLength(length), &count, timeout_ms));
    return static_cast<uint32_t>(count);
}

// A failed select counts as nothing waiting, and the last message is left alone.
bool VekNetStream::IsReadByteWaiting() { return better_select(socket_, SELECT_READ, 0) > 0; }

uint32_t VekNetStream::Write(const void* source, uint32_t length, uint32_t timeout_ms) {
    int32_t count = 0;
    Record(net_send(socket_, source, ClampLength(length), &count, timeout_ms));
    return static_cast<uint32_t>(count);
}

StreamMsg VekNetStream::GetLastMsg() { return lastMsg_; }

void VekNetStream::ChangeSocket(vek_socket socket) {
    socket_ = socket;
    // May close the old socket, if this stream was its last holder.
    presenter_.reset();
}
