/*
 * Runs a TCP connect in two stages: connect_to_host resolves the name and starts a non-blocking
 * connect, then wait_connect waits for its outcome and can be called again after a 2. The
 * presenter marks a connection or attempt as present, and Drop clears it together with the socket
 * number.
 */
#include "vek/net/vek_client.h"

#include <string>

#include "vek/net/VekNetStream.h"

std::shared_ptr<IVekClient> vek_client::CreateInstance() {
    return std::shared_ptr<IVekClient>(new vek_client(), VekDeleter::deleter());
}

void vek_client::DeleteInstance() { delete this; }

void vek_client::Drop() {
    presenter_.reset();
    socket_ = VEK_INVALID_SOCKET;
}

void vek_client::disconnect() { Drop(); }

int32_t vek_client::connect_to_host(const char* host, int32_t port, uint32_t timeout_ms) {
    // Starting over lets go of the previous connection at once, so that a
    // failure at any step below leaves no presenter behind.
    Drop();
    // A port outside the TCP range would otherwise wrap to some other port.
    if (port < 0 || port > 0xffff) return 1;

    std::string dotted;
    if (!net_nslookup(host, dotted)) return 1;

    const vek_socket s = net_socket_tcp();
    if (s == VEK_INVALID_SOCKET) return 1;
    uint32_t addr = 0;
    if (!net_inet_addr(dotted.c_str(), &addr)) {
        // No presenter owns the socket yet, so it is closed by hand; after the presenter is made,
        // Drop is enough.
        net_close(s);
        return 1;
    }

    socket_ = s;
    peer_ = net_make_addr(addr, static_cast<uint32_t>(port));
    presenter_ = vek_socket_presenter::CreateInstance(s, peer_);

    if (!net_set_nonblocking(s)) {
        Drop();
        return 1;
    }

    switch (net_connect_start(s, peer_)) {
        case NET_CONNECT_DONE: return 0;
        case NET_CONNECT_FAILED: Drop(); return 1;
        case NET_CONNECT_IN_PROGRESS: break;
    }
    return wait_connect(timeout_ms);
}

int32_t vek_client::wait_connect(uint32_t timeout_ms) {
    if (!presenter_) return 1;
    const int32_t writable = better_select(socket_, SELECT_WRITE, timeout_ms);
    if (writable > 0) {
        if (net_connect_succeeded(socket_)) return 0;
        Drop();
        return 1;
    }
    // A failed connect may show as the exceptional condition instead of as writable, so a time-out
    // is checked for that, without waiting, before it counts as still pending.
    if (writable < 0 || better_select(socket_, SELECT_EXCEPT, 0) != 0) {
        Drop();
        return 1;
    }
    return 2;
}

int32_t vek_client::connect_and_wait(const char* host, int32_t port) {
    // With an attempt pending for 2.5 seconds, this answers 2, the loop's first wait answers 2 and
    // its second settles it.
    int32_t answer = connect_to_host(host, port, 1000);
    while (answer == 2) answer = wait_connect(1000);
    return answer;
}

std::shared_ptr<vek_socket_presenter> vek_client::get_socket_safe() { return presenter_; }

std::shared_ptr<INonblockingStream> vek_client::get_stream() { return VekNetStream::CreateInstance(presenter_); }
