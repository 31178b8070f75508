#pragma once
// What the portable socket code (vek_net.cpp) asks of the platform's socket
// file (vek_net_posix.cpp, vek_net_win.cpp): one system call each, with its
// error code handed back instead of stored, so that the rules around them
// (argument checks, waiting, what counts as a time-out) are written once.
// Also the conversions between the program's address and the system's
// sockaddr_in, as templates over that type: both systems lay it out alike,
// and this header stays free of their socket headers.
#include <cstdint>

#include "vek/net/vek_net.h"

namespace vek_net_native {

// One transfer: bytes moved (0 or more), or bytes < 0 and the system's error.
struct Transfer {
    int32_t bytes = 0;
    int32_t error = 0;
};

Transfer Send(vek_socket socket, const void* data, int32_t length);
Transfer Receive(vek_socket socket, void* buffer, int32_t size);
// A receive that never waits. Where the system cannot receive without
// blocking on a blocking socket, it answers "try again" without a call, so
// the caller waits first.
Transfer ReceiveNow(vek_socket socket, void* buffer, int32_t size);
// Would block, or interrupted: nothing moved, try again later.
bool IsTryAgain(int32_t error);

template <class SockaddrIn>
SockaddrIn ToSockaddr(const net_addr_ipv4& a) {
    SockaddrIn sa{};
    sa.sin_family = NET_AF_INET;
    sa.sin_port = a.port;
    sa.sin_addr.s_addr = a.addr;
    return sa;
}

template <class SockaddrIn>
net_addr_ipv4 FromSockaddr(const SockaddrIn& sa) {
    net_addr_ipv4 a;
    a.family = NET_AF_INET;
    a.port = sa.sin_port;
    a.addr = sa.sin_addr.s_addr;
    return a;
}

}  // namespace vek_net_native
