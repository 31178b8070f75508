/*
 * Creates the sockets of the scripted peer and the port holders, and supplies the wait, receive,
 * send and close calls that the shared code builds on. The TCP sockets bind to loopback with port
 * 0 and the UDP one to all addresses; the resulting number is then read back from the socket.
 * Set-up errors throw with the errno text, while the calls in peer_socket report through return
 * values and leave errno for WasReset().
 */
#include "support/ScriptedPeer.h"
#include "support/ScriptedPeerSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvid_test {

namespace {

// Call it straight after the failed call, before anything else can change errno.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

uint16_t BoundPort(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) Fail("getsockname");
    return ntohs(sa.sin_port);
}

}  // namespace

namespace peer_socket {

bool WaitReadable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    // A hang-up or socket error also makes poll return above 0, so the read that follows gets to
    // see it.
    return r > 0;
}

void Close(int& fd) {
    if (fd >= 0) close(fd);
    // Marking it closed makes a second Close() harmless; otherwise it could close an unrelated
    // descriptor that had been given the same number.
    fd = -1;
}

int Receive(int fd, char* buffer, size_t size) {
    const ssize_t n = recv(fd, buffer, size, 0);
    return n < 0 ? -1 : static_cast<int>(n);
}

int SendSome(int fd, const char* data, size_t size) {
    for (;;) {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and by default
        // end the test process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<int>(n);
    }
}

// Valid only directly after a failed Receive(), since it reads errno.
bool WasReset() { return errno == ECONNRESET; }

}  // namespace peer_socket

using peer_socket::Close;
using peer_socket::WaitReadable;

ScriptedPeer::ScriptedPeer(int backlog) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("socket");
    const sockaddr_in sa = Loopback(0);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) Fail("bind");
    if (listen(listener_, backlog) != 0) Fail("listen");
    port_ = BoundPort(listener_);
}

bool ScriptedPeer::Accept(int timeout_ms) {
    // The earlier connection goes even if no new one arrives in time.
    CloseConnection();
    if (listener_ < 0 || !WaitReadable(listener_, timeout_ms)) return false;
    conn_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0;
}

RefusingPort::RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) Fail("socket");
    const sockaddr_in sa = Loopback(0);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) Fail("bind");
    port_ = BoundPort(fd_);
}

HeldUdpPort::HeldUdpPort(uint16_t port) : port_(port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) Fail("socket");
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        if (port == 0) Fail("bind");
        // A requested port that cannot be bound is no error here: port_ keeps the requested number
        // and nothing is held.
        Close(fd_);
        return;
    }
    port_ = BoundPort(fd_);
}

}  // namespace korvid_test
