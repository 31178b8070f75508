#include "vek/net/vek_net.h"

#include <atomic>
#include <cstring>

#include "vek/net/vek_net_native.h"

namespace {

// One value for the whole process, as the callers expect; atomic only so that
// two threads failing at once do not race on it.
std::atomic<int32_t> g_lastError{0};

}  // namespace

void net_SetLastError(int32_t code) { g_lastError.store(code, std::memory_order_relaxed); }

int32_t net_GetLastError() { return g_lastError.load(std::memory_order_relaxed); }

net_addr_ipv4 net_make_addr(uint32_t addr_network_order, uint32_t port) {
    net_addr_ipv4 a;
    a.family = NET_AF_INET;
    // Network order is most significant byte first in memory, whatever the
    // host's byte order.
    const uint8_t bytes[2] = {static_cast<uint8_t>((port >> 8) & 0xff), static_cast<uint8_t>(port & 0xff)};
    std::memcpy(&a.port, bytes, sizeof(bytes));
    a.addr = addr_network_order;
    return a;
}

std::string GetIpFromSocket(const net_addr_ipv4& address) {
    uint8_t bytes[4];
    std::memcpy(bytes, &address.addr, sizeof(bytes));
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

namespace {

using vek_net_native::Transfer;

// A transfer that failed: a time-out when it would have blocked, else an
// error stored as the last network error.
net_result Failed(const Transfer& t) {
    if (vek_net_native::IsTryAgain(t.error)) return NET_RESULT_TIMEOUT;
    net_SetLastError(t.error);
    return NET_RESULT_ERROR;
}

}  // namespace

net_result net_send(vek_socket socket, const void* data, int32_t length, int32_t* count, uint32_t timeout_ms) {
    if (!count) return NET_RESULT_ERROR;
    *count = 0;
    if (length <= 0) return NET_RESULT_ERROR;
    const int32_t ready = better_select(socket, SELECT_WRITE, timeout_ms);
    if (ready < 0) return NET_RESULT_ERROR;
    if (ready == 0) return NET_RESULT_TIMEOUT;
    const Transfer sent = vek_net_native::Send(socket, data, length);
    if (sent.bytes > 0) {
        *count = sent.bytes;
        return NET_RESULT_DONE;
    }
    if (sent.bytes == 0) return NET_RESULT_TIMEOUT;
    return Failed(sent);
}

net_result net_receive(vek_socket socket, void* buffer, int32_t size, int32_t* count, uint32_t timeout_ms) {
    int32_t scratch = 0;
    if (!count) count = &scratch;
    *count = 0;
    if (size <= 0) return NET_RESULT_ERROR;
    // During a transfer the bytes are usually there already: take them at
    // once and wait only when nothing is, which halves the system calls of a
    // download read in small blocks.
    Transfer got = vek_net_native::ReceiveNow(socket, buffer, size);
    if (got.bytes < 0 && vek_net_native::IsTryAgain(got.error)) {
        const int32_t ready = better_select(socket, SELECT_READ, timeout_ms);
        if (ready < 0) return NET_RESULT_ERROR;
        if (ready == 0) return NET_RESULT_TIMEOUT;
        got = vek_net_native::Receive(socket, buffer, size);
    }
    if (got.bytes > 0) {
        *count = got.bytes;
        return NET_RESULT_DONE;
    }
    if (got.bytes == 0) return NET_RESULT_CLOSED;
    // Readiness can be spurious (a datagram dropped for its checksum);
    // nothing moved, so it is a time-out rather than a failure.
    return Failed(got);
}
