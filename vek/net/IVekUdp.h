#pragma once
// A UDP endpoint bound to one local port that both sends and receives.
// Threading: one thread at a time.
// Errors: SendPacketToEx throws std::runtime_error "SendPacketTo failed: "
// followed by the platform's result (-1); RecvPacket reports by its result.
#include <cstdint>
#include <string>

#include "vek/net/vek_net.h"

class IVekUdp {
public:
    // One datagram to the dotted IPv4 address and port.
    virtual void SendPacketToEx(const std::string& data, const std::string& address, uint32_t port) = 0;
    // Waits without time-out for one datagram of up to 65535 bytes from any
    // sender. 0: data holds it; 3: it was empty; 1: the receive failed.
    virtual net_result RecvPacket(std::string& data) = 0;

protected:
    ~IVekUdp() = default;
};
