// IPv4 sockets on Windows (Winsock). The only file that includes the socket
// headers. The program asks for Winsock 1.1 and uses only what that version
// has: IPv4 sockets, select, gethostbyname.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "vek/net/vek_net.h"
#include "vek/net/vek_net_native.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

using vek_net_native::Transfer;

// The program's socket values are 32 bits wide. A Winsock socket is a
// kernel handle, whose significant bits fit in 32 even in a 64-bit process;
// INVALID_SOCKET maps to all ones both ways.
SOCKET Sock(vek_socket socket) { return socket == VEK_INVALID_SOCKET ? INVALID_SOCKET : static_cast<SOCKET>(socket); }

vek_socket FromSock(SOCKET s) { return s == INVALID_SOCKET ? VEK_INVALID_SOCKET : static_cast<vek_socket>(s); }

void StoreLastError() { net_SetLastError(static_cast<int32_t>(::WSAGetLastError())); }

sockaddr_in ToSockaddr(const net_addr_ipv4& a) { return vek_net_native::ToSockaddr<sockaddr_in>(a); }

net_addr_ipv4 FromSockaddr(const sockaddr_in& sa) { return vek_net_native::FromSockaddr(sa); }

Transfer Result(int bytes) {
    Transfer t;
    t.bytes = bytes < 0 ? -1 : bytes;
    if (bytes < 0) t.error = static_cast<int32_t>(::WSAGetLastError());
    return t;
}

// A failed non-blocking connect shows in the exceptional set only, never in
// the write set, so a wait for writing also watches that set: the caller
// then learns of the failure when it happens (net_connect_succeeded says
// which it was), as on the platforms where an error wakes every wait.
int WaitOnce(SOCKET s, select_type type, const timeval& wait, bool* ready) {
    fd_set read_set, write_set, except_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_ZERO(&except_set);
    switch (type) {
        case SELECT_READ: FD_SET(s, &read_set); break;
        case SELECT_WRITE:
            FD_SET(s, &write_set);
            FD_SET(s, &except_set);
            break;
        case SELECT_EXCEPT: FD_SET(s, &except_set); break;
    }
    timeval copy = wait;
    const int r = ::select(0, &read_set, &write_set, &except_set, &copy);
    *ready = r > 0 && (FD_ISSET(s, &read_set) || FD_ISSET(s, &write_set) || FD_ISSET(s, &except_set));
    return r;
}

}  // namespace

namespace vek_net_native {

Transfer Send(vek_socket socket, const void* data, int32_t length) {
    return Result(::send(Sock(socket), static_cast<const char*>(data), length, 0));
}

Transfer Receive(vek_socket socket, void* buffer, int32_t size) {
    return Result(::recv(Sock(socket), static_cast<char*>(buffer), size, 0));
}

// Winsock has no receive flag that keeps one call from blocking a blocking
// socket: the caller waits for readiness first.
Transfer ReceiveNow(vek_socket, void*, int32_t) {
    Transfer t;
    t.bytes = -1;
    t.error = WSAEWOULDBLOCK;
    return t;
}

bool IsTryAgain(int32_t error) { return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS; }

}  // namespace vek_net_native

int32_t net_init() {
    WSADATA data;
    return static_cast<int32_t>(::WSAStartup(MAKEWORD(1, 1), &data));
}

void net_shutdown() { ::WSACleanup(); }

bool net_LastErrorIsAddressInUse() { return net_GetLastError() == WSAEADDRINUSE; }

std::string net_GetLastErrorStr() {
    const int32_t code = net_GetLastError();
    std::string text = "Winsock error " + std::to_string(code);
    // The system's text in the user's language; the program's texts are
    // UTF-8, so it is asked for in UTF-16 and converted.
    wchar_t message[320] = {};
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     static_cast<DWORD>(code), 0, message, 320, nullptr);
    if (n == 0) return text;
    // The system ends its texts with a line break, which has no place in a
    // one-line error.
    DWORD end = n;
    while (end > 0 && (message[end - 1] == L'\r' || message[end - 1] == L'\n' || message[end - 1] == L' ')) --end;
    if (end == 0) return text;
    char utf8[4 * 320] = {};
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(end), utf8, sizeof utf8, nullptr, nullptr);
    if (bytes > 0) text += ": " + std::string(utf8, static_cast<size_t>(bytes));
    return text;
}

void net_close(vek_socket socket) {
    if (::closesocket(Sock(socket)) != 0) StoreLastError();
}

// gethostbyname is Winsock 1.1's IPv4 lookup; its result is per thread on
// this system, so concurrent lookups do not disturb each other.
bool net_nslookup(const char* name, std::string& address) {
    address.clear();
    if (!name) return false;
    const hostent* host = ::gethostbyname(name);
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0]) {
        return false;
    }
    net_addr_ipv4 a;
    std::memcpy(&a.addr, host->h_addr_list[0], 4);
    address = GetIpFromSocket(a);
    return true;
}

// Exactly four decimal numbers from 0 to 255 without leading zeros, as the
// other platform's inet_pton takes them. inet_addr would also take "127.1"
// or octal and hexadecimal parts, and cannot tell 255.255.255.255 from bad
// text.
bool net_inet_addr(const char* text, uint32_t* addr_network_order) {
    if (!text || !addr_network_order) return false;
    uint8_t bytes[4];
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        if (*p < '0' || *p > '9') return false;
        unsigned value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits > 0 && value == 0) return false;
            value = value * 10 + static_cast<unsigned>(*p - '0');
            if (value > 255) return false;
        }
        bytes[part] = static_cast<uint8_t>(value);
    }
    if (*p != '\0') return false;
    std::memcpy(addr_network_order, bytes, sizeof(bytes));
    return true;
}

int32_t better_select(vek_socket socket, select_type type, uint32_t timeout_ms) {
    if (type != SELECT_READ && type != SELECT_WRITE && type != SELECT_EXCEPT) {
        net_SetLastError(WSAEINVAL);
        return -1;
    }
    if (socket == VEK_INVALID_SOCKET) {
        net_SetLastError(WSAENOTSOCK);
        return -1;
    }
    const uint32_t start = VekTimerUtil::RefreshTimer();
    timeval wait;
    wait.tv_sec = static_cast<long>(timeout_ms / 1000);
    wait.tv_usec = static_cast<long>((timeout_ms % 1000) * 1000);
    for (;;) {
        bool ready = false;
        const int r = WaitOnce(Sock(socket), type, wait, &ready);
        if (r == 0) return 0;
        if (r < 0) {
            StoreLastError();
            return -1;
        }
        if (ready) return r;
        if (VekTimerUtil::GetElapsedMs(start) > timeout_ms) return 0;
        VekTimerUtil::MakeDelay(1);
    }
}

// Sockets are not inherited: a program started later (the relaunch program)
// must not keep the board port or a download open after this one has gone.
vek_socket net_socket_tcp() {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        StoreLastError();
        return VEK_INVALID_SOCKET;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return FromSock(s);
}

// A datagram sent to a port where nobody listens makes this system fail the
// socket's next receive (WSAECONNRESET, from the ICMP answer) unless told
// not to; elsewhere an unconnected socket never hears of it, and a two-way
// endpoint must not lose its next datagram to an earlier send.
vek_socket net_socket_udp() {
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        StoreLastError();
        return VEK_INVALID_SOCKET;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    constexpr DWORD kUdpConnReset = _WSAIOW(IOC_VENDOR, 12);  // SIO_UDP_CONNRESET
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, kUdpConnReset, &report, sizeof(report), nullptr, 0, &returned, nullptr, nullptr);
    return FromSock(s);
}

bool net_set_nonblocking(vek_socket socket) {
    u_long on = 1;
    if (::ioctlsocket(Sock(socket), FIONBIO, &on) != 0) {
        StoreLastError();
        return false;
    }
    return true;
}

bool net_set_broadcast(vek_socket socket) {
    // A full BOOL: every Winsock takes it, not every one takes a lone byte.
    const BOOL on = TRUE;
    if (::setsockopt(Sock(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on)) != 0) {
        StoreLastError();
        return false;
    }
    return true;
}

bool net_bind(vek_socket socket, const net_addr_ipv4& address) {
    const sockaddr_in sa = ToSockaddr(address);
    if (::bind(Sock(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        StoreLastError();
        return false;
    }
    return true;
}

net_connect_start_result net_connect_start(vek_socket socket, const net_addr_ipv4& address) {
    const sockaddr_in sa = ToSockaddr(address);
    if (::connect(Sock(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) return NET_CONNECT_DONE;
    const int err = ::WSAGetLastError();
    // A non-blocking connect under way answers "would block" here.
    if (vek_net_native::IsTryAgain(err)) return NET_CONNECT_IN_PROGRESS;
    net_SetLastError(err);
    return NET_CONNECT_FAILED;
}

bool net_connect_succeeded(vek_socket socket) {
    int err = 0;
    int len = sizeof(err);
    if (::getsockopt(Sock(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) {
        StoreLastError();
        return false;
    }
    if (err != 0) {
        net_SetLastError(err);
        return false;
    }
    sockaddr_in peer{};
    int peerLen = sizeof(peer);
    if (::getpeername(Sock(socket), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
        StoreLastError();
        return false;
    }
    return true;
}

int32_t net_sendto(vek_socket socket, const void* data, int32_t length, const net_addr_ipv4& to) {
    if (length < 0) {
        net_SetLastError(WSAEINVAL);
        return -1;
    }
    const sockaddr_in sa = ToSockaddr(to);
    const int sent = ::sendto(Sock(socket), static_cast<const char*>(data), length, 0,
                              reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    if (sent == SOCKET_ERROR) {
        StoreLastError();
        return -1;
    }
    return sent;
}

// A datagram longer than the buffer fails with WSAEMSGSIZE on this system.
int32_t net_recvfrom(vek_socket socket, void* buffer, int32_t size, net_addr_ipv4* from) {
    if (size < 0) {
        net_SetLastError(WSAEINVAL);
        return -1;
    }
    sockaddr_in sa{};
    int len = sizeof(sa);
    const int got =
        ::recvfrom(Sock(socket), static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (got == SOCKET_ERROR) {
        StoreLastError();
        return -1;
    }
    if (from) *from = FromSockaddr(sa);
    return got;
}
