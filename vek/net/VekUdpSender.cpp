#include "vek/net/VekUdpSender.h"

std::shared_ptr<VekUdpSender> VekUdpSender::GetInstance(uint32_t port, const std::string& address, bool broadcast) {
    std::shared_ptr<VekUdpSender> sender(new VekUdpSender(port, address, broadcast), VekDeleter::deleter());
    if (!sender->Init()) return {};
    return sender;
}

void VekUdpSender::DeleteInstance() { delete this; }

VekUdpSender::~VekUdpSender() { Shutdown(); }

bool VekUdpSender::Init() {
    Shutdown();
    uint32_t addr = 0;
    // An address that is not one would otherwise send to whatever the
    // platform makes of it.
    if (!net_inet_addr(address_.c_str(), &addr)) return false;
    // Nor may a port beyond 16 bits send to some other port.
    if (port_ > 0xFFFF) return false;
    const vek_socket s = net_socket_udp();
    if (s == VEK_INVALID_SOCKET) return false;
    if (broadcast_ && !net_set_broadcast(s)) {
        net_close(s);
        return false;
    }
    destination_ = net_make_addr(addr, port_);
    socket_ = s;
    return true;
}

void VekUdpSender::Shutdown() {
    if (socket_ == VEK_INVALID_SOCKET) return;
    net_close(socket_);
    socket_ = VEK_INVALID_SOCKET;
}

bool VekUdpSender::SendPacket(const std::string& data) {
    if (socket_ == VEK_INVALID_SOCKET) return false;
    return net_sendto(socket_, data.data(), static_cast<int32_t>(data.size()), destination_) >= 0;
}
