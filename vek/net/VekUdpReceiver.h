#pragma once
// Listens for UDP datagrams on one port of every local IPv4 address, such as
// the boards' broadcasts. The socket closes when the receiver is destroyed.
// Threading: one thread at a time. Errors: nothing throws (apart from
// std::bad_alloc); platform failures are stored as the last network error.
#include <cstdint>
#include <memory>
#include <string>

#include "vek/base/VekDeleter.h"
#include "vek/net/vek_net.h"

class VekUdpReceiver : public VekDeleter {
public:
    // Answers an empty pointer when the port cannot be bound (for instance
    // because another socket holds it).
    static std::shared_ptr<VekUdpReceiver> GetInstance(uint32_t port);

    void DeleteInstance() override;

    // Waits at most timeout_ms for one datagram of up to 1024 bytes. 0: data
    // holds its bytes and sender the sender's dotted address; 2: nothing came
    // (a failed wait reads the same); 3: an empty datagram; 1: the receive
    // failed, a longer datagram included.
    net_result RecvPacket(std::string& data, std::string& sender, uint32_t timeout_ms);

    // Makes and binds a new socket (closing any old one first); false on
    // failure, leaving no socket.
    bool Init();
    void Shutdown();

private:
    explicit VekUdpReceiver(uint32_t port) : port_(port) {}
    ~VekUdpReceiver() override;

    uint32_t port_;
    vek_socket socket_ = VEK_INVALID_SOCKET;
    net_addr_ipv4 local_;
};
