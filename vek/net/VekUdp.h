#pragma once
// The two-way UDP endpoint; see IVekUdp. The socket closes when the object is
// destroyed.
// Errors: Init throws std::runtime_error "socket function failed",
// "setsockopt function failed" or "Bind failed"; the factory swallows them
// and answers an empty pointer.
#include <cstdint>
#include <memory>

#include "vek/net/IVekUdp.h"
#include "vek/base/VekDeleter.h"

class VekUdp : public IVekUdp, public VekDeleter {
public:
    // Answers an empty pointer when the socket cannot be made, set up or
    // bound to the port on every local address.
    static std::shared_ptr<IVekUdp> GetInstance(uint32_t port, bool broadcast);

    void DeleteInstance() override;

    void SendPacketToEx(const std::string& data, const std::string& address, uint32_t port) override;
    net_result RecvPacket(std::string& data) override;

    // Makes, sets up and binds a new socket (closing any old one first).
    void Init();
    void Shutdown();

private:
    VekUdp(uint32_t port, bool broadcast) : port_(port), broadcast_(broadcast) {}
    ~VekUdp() override;

    uint32_t port_;
    bool broadcast_;
    vek_socket socket_ = VEK_INVALID_SOCKET;
    net_addr_ipv4 local_;
};
