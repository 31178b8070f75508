/*
 * Wraps one IPv4 socket descriptor in plain POSIX calls. A server goes through Bind, Listen and
 * Accept, and the socket that Accept returns carries SendAll and Receive; a datagram socket can go
 * straight to SendTo. A failed system call leaves its cause in errno, which LastError reads, so
 * ask before another call overwrites it.
 */
#include "tools/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

bool Address(const std::string& text, uint16_t port, sockaddr_in* out) {
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    // inet_pton gives 1 only for complete dotted text, so a host name or an empty string is
    // refused.
    return inet_pton(AF_INET, text.c_str(), &out->sin_addr) == 1;
}

}  // namespace

LoopbackSocket::LoopbackSocket(Type type) {
    handle_ = socket(AF_INET, (type == kStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (handle_ < 0) throw std::runtime_error("socket: " + LastError());
}

void LoopbackSocket::Close() {
    if (IsOpen()) close(static_cast<int>(handle_));
    // Forgetting the number makes a second Close harmless; it could otherwise close an unrelated
    // descriptor that was given the same number.
    handle_ = kNone;
}

bool LoopbackSocket::Bind(const std::string& address, uint16_t port, bool again) {
    sockaddr_in sa;
    if (!Address(address, port, &sa)) return false;
    if (again) {
        const int on = 1;
        setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    return bind(static_cast<int>(handle_), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool LoopbackSocket::Listen(int backlog) { return listen(static_cast<int>(handle_), backlog) == 0; }

uint16_t LoopbackSocket::Port() const {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
    return ntohs(sa.sin_port);
}

bool LoopbackSocket::WaitReadable(int timeoutMs) const {
    if (!IsOpen()) return false;
    pollfd p{static_cast<int>(handle_), POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A hang-up or an error also counts as readable, and the read that follows reports it. 0 is
    // the timeout, which a negative timeoutMs turns off.
    return r > 0;
}

LoopbackSocket LoopbackSocket::Accept(int timeoutMs) {
    if (!WaitReadable(timeoutMs)) return LoopbackSocket();
    const int conn = accept4(static_cast<int>(handle_), nullptr, nullptr, SOCK_CLOEXEC);
    return conn < 0 ? LoopbackSocket() : LoopbackSocket(conn);
}

bool LoopbackSocket::SendAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a departed peer fail with EPIPE instead of raising SIGPIPE,
        // which would end the process. If 6 of 10 bytes go, the next round sends 4 from offset 6.
        const ssize_t n = send(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

long LoopbackSocket::Receive(char* buffer, size_t size) {
    ssize_t n;
    do {
        n = recv(static_cast<int>(handle_), buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    // 0 from recv is already kClosed, so it needs no case of its own.
    if (n >= 0) return static_cast<long>(n);
    return errno == ECONNRESET ? kReset : kError;
}

bool LoopbackSocket::SendTo(const std::string& payload, const std::string& address, uint16_t port) {
    sockaddr_in to;
    if (!Address(address, port, &to)) return false;
    const ssize_t sent = sendto(static_cast<int>(handle_), payload.data(), payload.size(), 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(payload.size());
}

std::string LoopbackSocket::LastError() { return std::strerror(errno); }
