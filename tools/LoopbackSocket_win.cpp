// Windows twin of LoopbackSocket_posix.cpp on Winsock. Socket handles are
// small values that fit the header's intptr_t; INVALID_SOCKET is its kNone.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "tools/LoopbackSocket.h"

namespace {

void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

SOCKET Native(intptr_t handle) { return static_cast<SOCKET>(handle); }

bool Address(const std::string& text, uint16_t port, sockaddr_in* out) {
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &out->sin_addr) == 1;
}

}  // namespace

LoopbackSocket::LoopbackSocket(Type type) {
    StartWinsock();
    const SOCKET s = type == kStream
                         ? WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)
                         : WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket: " + LastError());
    handle_ = static_cast<intptr_t>(s);
    // Windows lets a second socket share a port unless the first refuses:
    // an exclusive bind makes a held port held, as on Linux.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
}

void LoopbackSocket::Close() {
    if (IsOpen()) closesocket(Native(handle_));
    handle_ = kNone;
}

// again asks nothing here: reuse would undo the exclusive use above, and the
// one server that comes back on its port, the board simulator, is a Linux tool.
bool LoopbackSocket::Bind(const std::string& address, uint16_t port, bool /*again*/) {
    sockaddr_in sa;
    if (!Address(address, port, &sa)) return false;
    return bind(Native(handle_), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool LoopbackSocket::Listen(int backlog) { return listen(Native(handle_), backlog) == 0; }

uint16_t LoopbackSocket::Port() const {
    sockaddr_in sa{};
    int length = sizeof sa;
    if (getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
    return ntohs(sa.sin_port);
}

bool LoopbackSocket::WaitReadable(int timeoutMs) const {
    if (!IsOpen()) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(Native(handle_), &set);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &limit) > 0;
}

LoopbackSocket LoopbackSocket::Accept(int timeoutMs) {
    if (!WaitReadable(timeoutMs)) return LoopbackSocket();
    const SOCKET s = accept(Native(handle_), nullptr, nullptr);
    if (s == INVALID_SOCKET) return LoopbackSocket();
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return LoopbackSocket(static_cast<intptr_t>(s));
}

bool LoopbackSocket::SendAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = send(Native(handle_), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

long LoopbackSocket::Receive(char* buffer, size_t size) {
    const int n = recv(Native(handle_), buffer, static_cast<int>(size), 0);
    if (n >= 0) return n;
    const int error = WSAGetLastError();
    return error == WSAECONNRESET || error == WSAECONNABORTED ? kReset : kError;
}

bool LoopbackSocket::SendTo(const std::string& payload, const std::string& address, uint16_t port) {
    sockaddr_in to;
    if (!Address(address, port, &to)) return false;
    const int sent = sendto(Native(handle_), payload.data(), static_cast<int>(payload.size()), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<int>(payload.size());
}

std::string LoopbackSocket::LastError() { return "Winsock error " + std::to_string(WSAGetLastError()); }
