#include "vek/net/VekUdp.h"

#include <stdexcept>
#include <string>

std::shared_ptr<IVekUdp> VekUdp::GetInstance(uint32_t port, bool broadcast) {
    std::shared_ptr<VekUdp> udp(new VekUdp(port, broadcast), VekDeleter::deleter());
    try {
        udp->Init();
    } catch (const std::runtime_error&) {
        return {};
    }
    return udp;
}

void VekUdp::DeleteInstance() { delete this; }

VekUdp::~VekUdp() { Shutdown(); }

void VekUdp::Init() {
    Shutdown();
    const vek_socket s = net_socket_udp();
    if (s == VEK_INVALID_SOCKET) throw std::runtime_error("socket function failed");
    if (broadcast_ && !net_set_broadcast(s)) {
        net_close(s);
        throw std::runtime_error("setsockopt function failed");
    }
    local_ = net_make_addr(0, port_);
    // A port beyond 16 bits would otherwise bind some other port.
    if (port_ > 0xFFFF || !net_bind(s, local_)) {
        net_close(s);
        throw std::runtime_error("Bind failed");
    }
    socket_ = s;
}

void VekUdp::Shutdown() {
    if (socket_ == VEK_INVALID_SOCKET) return;
    net_close(socket_);
    socket_ = VEK_INVALID_SOCKET;
}

void VekUdp::SendPacketToEx(const std::string& data, const std::string& address, uint32_t port) {
    uint32_t addr = 0;
    // A text that is no address, or a port beyond 16 bits, is refused like
    // any other destination rather than sent elsewhere.
    int32_t result = -1;
    if (port <= 0xFFFF && net_inet_addr(address.c_str(), &addr))
        result = net_sendto(socket_, data.data(), static_cast<int32_t>(data.size()), net_make_addr(addr, port));
    if (result < 0) throw std::runtime_error("SendPacketTo failed: " + std::to_string(result));
}

net_result VekUdp::RecvPacket(std::string& data) {
    // Blocking on purpose: this endpoint has no time-out.
    char buffer[65535];
    const int32_t got = net_recvfrom(socket_, buffer, sizeof(buffer), nullptr);
    if (got < 0) return NET_RESULT_ERROR;
    if (got == 0) return NET_RESULT_CLOSED;
    data.assign(buffer, static_cast<size_t>(got));
    return NET_RESULT_DONE;
}
