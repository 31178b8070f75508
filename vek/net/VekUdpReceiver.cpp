#include "vek/net/VekUdpReceiver.h"

std::shared_ptr<VekUdpReceiver> VekUdpReceiver::GetInstance(uint32_t port) {
    std::shared_ptr<VekUdpReceiver> receiver(new VekUdpReceiver(port), VekDeleter::deleter());
    if (!receiver->Init()) return {};
    return receiver;
}

void VekUdpReceiver::DeleteInstance() { delete this; }

VekUdpReceiver::~VekUdpReceiver() { Shutdown(); }

bool VekUdpReceiver::Init() {
    Shutdown();
    // A port beyond 16 bits would otherwise bind some other port.
    if (port_ > 0xFFFF) return false;
    const vek_socket s = net_socket_udp();
    if (s == VEK_INVALID_SOCKET) return false;
    // Any local address; receiving broadcasts needs no socket option.
    local_ = net_make_addr(0, port_);
    if (!net_bind(s, local_)) {
        net_close(s);
        return false;
    }
    socket_ = s;
    return true;
}

void VekUdpReceiver::Shutdown() {
    if (socket_ == VEK_INVALID_SOCKET) return;
    net_close(socket_);
    socket_ = VEK_INVALID_SOCKET;
}

net_result VekUdpReceiver::RecvPacket(std::string& data, std::string& sender, uint32_t timeout_ms) {
    // A failed wait reads as a time-out too: the caller simply asks again.
    if (better_select(socket_, SELECT_READ, timeout_ms) <= 0) return NET_RESULT_TIMEOUT;
    char buffer[1024];
    net_addr_ipv4 from;
    const int32_t got = net_recvfrom(socket_, buffer, sizeof(buffer), &from);
    if (got < 0) return NET_RESULT_ERROR;
    if (got == 0) return NET_RESULT_CLOSED;
    data.assign(buffer, static_cast<size_t>(got));
    sender = GetIpFromSocket(from);
    return NET_RESULT_DONE;
}
