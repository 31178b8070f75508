// Windows: the same peer on Winsock. The header keeps socket handles in int
// fields: Windows socket handles are small values that fit in 32 bits (so
// 32-bit and 64-bit programs can share them).
#include "support/ScriptedPeer.h"
#include "support/ScriptedPeerSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace korvid_test {

namespace {

// The static runs its lambda once, on the first call. The result is dropped: if the start failed,
// WSASocketW fails next and NewSocket throws.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": Winsock error " + std::to_string(WSAGetLastError()));
}

SOCKET S(int fd) { return static_cast<SOCKET>(fd); }

int NewSocket(int type, int protocol) {
    StartWinsock();
    // Not inherited by processes the test starts.
    const SOCKET s = WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) Fail("socket");
    return static_cast<int>(s);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

// Binding to port 0 lets the system pick a free port; getsockname is how the constructors learn
// which one it was.
uint16_t BoundPort(int fd) {
    sockaddr_in sa{};
    int len = sizeof(sa);
    if (getsockname(S(fd), reinterpret_cast<sockaddr*>(&sa), &len) != 0) Fail("getsockname");
    return ntohs(sa.sin_port);
}

}  // namespace

namespace peer_socket {

bool WaitReadable(int fd, int timeout_ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(S(fd), &set);
    // timeval wants seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Winsock ignores
    // select's first argument. A timeout (0) and an error (-1) both answer false.
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &limit) > 0;
}

// Setting the caller's field to -1 makes a second Close do nothing.
void Close(int& fd) {
    if (fd >= 0) closesocket(S(fd));
    fd = -1;
}

int Receive(int fd, char* buffer, size_t size) { return recv(S(fd), buffer, static_cast<int>(size), 0); }

int SendSome(int fd, const char* data, size_t size) { return send(S(fd), data, static_cast<int>(size), 0); }

// Reads the thread's last Winsock error, so ask right after the failed Receive or SendSome, before
// another socket call replaces it.
bool WasReset() {
    const int error = WSAGetLastError();
    return error == WSAECONNRESET || error == WSAECONNABORTED;
}

}  // namespace peer_socket

using peer_socket::Close;
using peer_socket::WaitReadable;

ScriptedPeer::ScriptedPeer(int backlog) {
    listener_ = NewSocket(SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in sa = Loopback(0);
    if (bind(S(listener_), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) Fail("bind");
    if (listen(S(listener_), backlog) != 0) Fail("listen");
    port_ = BoundPort(listener_);
}

bool ScriptedPeer::Accept(int timeout_ms) {
    CloseConnection();
    // Waiting first bounds the blocking accept below by timeout_ms.
    if (listener_ < 0 || !WaitReadable(listener_, timeout_ms)) return false;
    const SOCKET s = accept(S(listener_), nullptr, nullptr);
    if (s == INVALID_SOCKET) return false;
    // accept takes no flag against inheritance, as NewSocket's call does, so it is turned off on
    // the accepted handle itself.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    conn_ = static_cast<int>(s);
    return true;
}

RefusingPort::RefusingPort() {
    fd_ = NewSocket(SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in sa = Loopback(0);
    // Bound but never set listening: the port stays taken, and a TCP connect to it is refused.
    if (bind(S(fd_), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) Fail("bind");
    port_ = BoundPort(fd_);
}

HeldUdpPort::HeldUdpPort(uint16_t port) : port_(port) {
    fd_ = NewSocket(SOCK_DGRAM, IPPROTO_UDP);
    // Windows lets a second socket share a port only when both ask for it:
    // an exclusive bind makes "held" mean held, as on Linux.
    BOOL exclusive = TRUE;
    setsockopt(S(fd_), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(S(fd_), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        // A failed bind of a given port does not throw: fd_ becomes -1 and port_ keeps the number
        // asked for. With port 0 there is no such number to keep, so the failure throws.
        if (port == 0) Fail("bind");
        Close(fd_);
        return;
    }
    port_ = BoundPort(fd_);
}

}  // namespace korvid_test
