// The parts of LoopbackSocket that are the same on every system; the socket
// calls are in LoopbackSocket_posix.cpp and LoopbackSocket_win.cpp.
#include "tools/LoopbackSocket.h"

#include <utility>

LoopbackSocket::~LoopbackSocket() { Close(); }

LoopbackSocket::LoopbackSocket(LoopbackSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}
