#include "vek/net/vek_net.h"

#include <atomic>
#include <cstring>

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
