#pragma once
// Sends UDP datagrams to one fixed IPv4 address and port, optionally as
// broadcasts. The socket closes when the sender is destroyed.
// Threading: one thread at a time. Errors: nothing throws (apart from
// std::bad_alloc); platform failures are stored as the last network error.
#include <cstdint>
#include <memory>
#include <string>

#include "vek/base/VekDeleter.h"
#include "vek/net/vek_net.h"

class VekUdpSender : public VekDeleter {
public:
    // address is dotted decimal. Answers an empty pointer when the socket
    // cannot be made, broadcast cannot be enabled or the address is not an
    // IPv4 address.
    static std::shared_ptr<VekUdpSender> GetInstance(uint32_t port, const std::string& address, bool broadcast);

    void DeleteInstance() override;

    // One datagram to the destination; false if the platform refuses it.
    bool SendPacket(const std::string& data);

    // Makes a new socket (closing any old one first); false on failure,
    // leaving no socket.
    bool Init();
    void Shutdown();

private:
    VekUdpSender(uint32_t port, const std::string& address, bool broadcast)
        : port_(port), address_(address), broadcast_(broadcast) {}
    ~VekUdpSender() override;

    uint32_t port_;
    std::string address_;
    bool broadcast_;
    vek_socket socket_ = VEK_INVALID_SOCKET;
    net_addr_ipv4 destination_;
};
