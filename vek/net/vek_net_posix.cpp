// IPv4 sockets on POSIX. The only file that includes the socket headers.
#include "vek/net/vek_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vek/net/vek_net_native.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

using vek_net_native::Transfer;

int Fd(vek_socket socket) { return static_cast<int>(socket); }

void StoreErrno() { net_SetLastError(static_cast<int32_t>(errno)); }

// poll() reports errors and hang-ups whatever was asked for; select() puts
// such a socket in the read and write sets, and a failed connect in the
// exceptional set on the platforms where that is where it shows.
bool IsInSet(short revents, select_type type) {
    switch (type) {
        case SELECT_READ: return (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        case SELECT_WRITE: return (revents & (POLLOUT | POLLHUP | POLLERR)) != 0;
        case SELECT_EXCEPT: return (revents & (POLLPRI | POLLERR)) != 0;
    }
    return false;
}

short EventsFor(select_type type) {
    switch (type) {
        case SELECT_READ: return POLLIN;
        case SELECT_WRITE: return POLLOUT;
        case SELECT_EXCEPT: return POLLPRI;
    }
    return 0;
}

sockaddr_in ToSockaddr(const net_addr_ipv4& a) { return vek_net_native::ToSockaddr<sockaddr_in>(a); }

net_addr_ipv4 FromSockaddr(const sockaddr_in& sa) { return vek_net_native::FromSockaddr(sa); }

Transfer Result(ssize_t bytes) {
    Transfer t;
    t.bytes = bytes < 0 ? -1 : static_cast<int32_t>(bytes);
    if (bytes < 0) t.error = static_cast<int32_t>(errno);
    return t;
}

}  // namespace

namespace vek_net_native {

// MSG_NOSIGNAL: a peer that has gone must not kill the program by SIGPIPE.
Transfer Send(vek_socket socket, const void* data, int32_t length) {
    return Result(::send(Fd(socket), data, static_cast<size_t>(length), MSG_NOSIGNAL));
}

Transfer Receive(vek_socket socket, void* buffer, int32_t size) {
    return Result(::recv(Fd(socket), buffer, static_cast<size_t>(size), 0));
}

Transfer ReceiveNow(vek_socket socket, void* buffer, int32_t size) {
    return Result(::recv(Fd(socket), buffer, static_cast<size_t>(size), MSG_DONTWAIT));
}

bool IsTryAgain(int32_t error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace vek_net_native

int32_t net_init() { return 0; }

void net_shutdown() {}

std::string net_GetLastErrorStr() {
    const int32_t code = net_GetLastError();
    std::string text = "Socket error " + std::to_string(code);
    char buffer[320] = {};
    // The GNU strerror_r may answer a static text instead of filling buffer.
    const char* message = strerror_r(code, buffer, sizeof(buffer));
    if (message && *message) text += std::string(": ") + message;
    return text;
}

bool net_LastErrorIsAddressInUse() { return net_GetLastError() == EADDRINUSE; }

void net_close(vek_socket socket) {
    // Not retried on EINTR: the descriptor is gone either way on Linux.
    if (::close(Fd(socket)) != 0) StoreErrno();
}

bool net_nslookup(const char* name, std::string& address) {
    address.clear();
    if (!name) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
    bool found = false;
    for (addrinfo* p = result; p; p = p->ai_next) {
        if (p->ai_family != AF_INET || !p->ai_addr) continue;
        const auto* sa = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        address = GetIpFromSocket(FromSockaddr(*sa));
        found = true;
        break;
    }
    freeaddrinfo(result);
    return found;
}

bool net_inet_addr(const char* text, uint32_t* addr_network_order) {
    if (!text || !addr_network_order) return false;
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *addr_network_order = a.s_addr;
    return true;
}

int32_t better_select(vek_socket socket, select_type type, uint32_t timeout_ms) {
    if (type != SELECT_READ && type != SELECT_WRITE && type != SELECT_EXCEPT) {
        net_SetLastError(EINVAL);
        return -1;
    }
    if (socket == VEK_INVALID_SOCKET) {
        net_SetLastError(EBADF);
        return -1;
    }
    const uint32_t start = VekTimerUtil::RefreshTimer();
    // poll() takes an int; a wait beyond that range is as good as forever.
    const int wait = timeout_ms > 0x7fffffffu ? 0x7fffffff : static_cast<int>(timeout_ms);
    for (;;) {
        pollfd p{Fd(socket), EventsFor(type), 0};
        const int r = ::poll(&p, 1, wait);
        if (r == 0) return 0;
        if (r < 0 && errno != EINTR) {
            StoreErrno();
            return -1;
        }
        if (r > 0 && (p.revents & POLLNVAL) != 0) {
            net_SetLastError(EBADF);
            return -1;
        }
        if (r > 0 && IsInSet(p.revents, type)) return r;
        // Woken for something not asked for (or by a signal): wait again
        // unless the time is up.
        if (VekTimerUtil::GetElapsedMs(start) > timeout_ms) return 0;
        VekTimerUtil::MakeDelay(1);
    }
}

vek_socket net_socket_tcp() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        StoreErrno();
        return VEK_INVALID_SOCKET;
    }
    return static_cast<vek_socket>(fd);
}

vek_socket net_socket_udp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        StoreErrno();
        return VEK_INVALID_SOCKET;
    }
    return static_cast<vek_socket>(fd);
}

bool net_set_nonblocking(vek_socket socket) {
    const int flags = ::fcntl(Fd(socket), F_GETFL, 0);
    if (flags < 0 || ::fcntl(Fd(socket), F_SETFL, flags | O_NONBLOCK) != 0) {
        StoreErrno();
        return false;
    }
    return true;
}

bool net_set_broadcast(vek_socket socket) {
    // Linux wants an int-sized option value.
    const int on = 1;
    if (::setsockopt(Fd(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
        StoreErrno();
        return false;
    }
    return true;
}

bool net_bind(vek_socket socket, const net_addr_ipv4& address) {
    const sockaddr_in sa = ToSockaddr(address);
    if (::bind(Fd(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        StoreErrno();
        return false;
    }
    return true;
}

net_connect_start_result net_connect_start(vek_socket socket, const net_addr_ipv4& address) {
    const sockaddr_in sa = ToSockaddr(address);
    if (::connect(Fd(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) return NET_CONNECT_DONE;
    // An interrupted connect goes on in the background, like one in progress.
    if (errno == EINPROGRESS || errno == EINTR) return NET_CONNECT_IN_PROGRESS;
    // A refusal reported here (loopback refuses at once) leaves no error on
    // the socket for a later wait to find, so it must be taken now.
    StoreErrno();
    return NET_CONNECT_FAILED;
}

bool net_connect_succeeded(vek_socket socket) {
    // A failed connect also makes the socket writable here; its error says
    // which it was.
    int err = 0;
    socklen_t len = sizeof(err);
    if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
        StoreErrno();
        return false;
    }
    if (err != 0) {
        net_SetLastError(err);
        return false;
    }
    sockaddr_in peer{};
    socklen_t peerLen = sizeof(peer);
    if (::getpeername(Fd(socket), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
        StoreErrno();
        return false;
    }
    return true;
}

int32_t net_sendto(vek_socket socket, const void* data, int32_t length, const net_addr_ipv4& to) {
    if (length < 0) {
        net_SetLastError(EINVAL);
        return -1;
    }
    const sockaddr_in sa = ToSockaddr(to);
    const ssize_t sent = ::sendto(Fd(socket), data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    if (sent < 0) {
        StoreErrno();
        return -1;
    }
    return static_cast<int32_t>(sent);
}

int32_t net_recvfrom(vek_socket socket, void* buffer, int32_t size, net_addr_ipv4* from) {
    if (size < 0) {
        net_SetLastError(EINVAL);
        return -1;
    }
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    // MSG_TRUNC answers the datagram's real length, so one that did not fit
    // fails here as it does on platforms that refuse it outright.
    const ssize_t got =
        ::recvfrom(Fd(socket), buffer, static_cast<size_t>(size), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
    if (got < 0) {
        StoreErrno();
        return -1;
    }
    if (got > size) {
        net_SetLastError(EMSGSIZE);
        return -1;
    }
    if (from) *from = FromSockaddr(sa);
    return static_cast<int32_t>(got);
}
