#include "support/ScriptedPeer.h"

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

bool WaitReadable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ScriptedPeer::ScriptedPeer(int backlog) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("socket");
    const sockaddr_in sa = Loopback(0);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) Fail("bind");
    if (listen(listener_, backlog) != 0) Fail("listen");
    port_ = BoundPort(listener_);
}

ScriptedPeer::~ScriptedPeer() {
    CloseConnection();
    CloseListener();
}

bool ScriptedPeer::Accept(int timeout_ms) {
    CloseConnection();
    if (listener_ < 0 || !WaitReadable(listener_, timeout_ms)) return false;
    conn_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0;
}

bool ScriptedPeer::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ScriptedPeer::ReadRequestHead(int timeout_ms) {
    std::string got;
    while (got.size() < 4 || got.compare(got.size() - 4, 4, "\r\n\r\n") != 0) {
        if (!WaitReadable(conn_, timeout_ms)) break;
        char c;
        if (recv(conn_, &c, 1, 0) != 1) break;
        got.push_back(c);
    }
    return got;
}

std::string ScriptedPeer::ReadBytes(size_t n, int timeout_ms) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        if (!WaitReadable(conn_, timeout_ms)) break;
        const ssize_t r = recv(conn_, buffer, std::min(sizeof(buffer), n - got.size()), 0);
        if (r <= 0) break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

bool ScriptedPeer::SeesClose(int timeout_ms) {
    char buffer[256];
    for (;;) {
        if (!WaitReadable(conn_, timeout_ms)) return false;
        const ssize_t r = recv(conn_, buffer, sizeof(buffer), 0);
        if (r == 0) return true;
        if (r < 0) return errno == ECONNRESET;
    }
}

void ScriptedPeer::CloseConnection() { CloseFd(conn_); }

void ScriptedPeer::CloseListener() { CloseFd(listener_); }

RefusingPort::RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) Fail("socket");
    const sockaddr_in sa = Loopback(0);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) Fail("bind");
    port_ = BoundPort(fd_);
}

RefusingPort::~RefusingPort() { CloseFd(fd_); }

HeldUdpPort::HeldUdpPort(uint16_t port) : port_(port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) Fail("socket");
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        if (port == 0) Fail("bind");
        CloseFd(fd_);
        return;
    }
    port_ = BoundPort(fd_);
}

HeldUdpPort::~HeldUdpPort() { Release(); }

void HeldUdpPort::Release() { CloseFd(fd_); }

uint16_t FreeUdpPort() { return HeldUdpPort().port(); }

}  // namespace korvid_test
