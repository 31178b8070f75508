#pragma once
// The TCP client over IPv4 sockets; see IVekClient for the contract.
#include <memory>

#include "vek/net/IVekClient.h"
#include "vek/base/VekDeleter.h"

class vek_client : public IVekClient, public VekDeleter {
public:
    // A new, unconnected client. Never returns an empty pointer.
    static std::shared_ptr<IVekClient> CreateInstance();

    void DeleteInstance() override;

    int32_t connect_to_host(const char* host, int32_t port, uint32_t timeout_ms) override;
    int32_t wait_connect(uint32_t timeout_ms) override;
    int32_t connect_and_wait(const char* host, int32_t port) override;
    std::shared_ptr<vek_socket_presenter> get_socket_safe() override;
    std::shared_ptr<INonblockingStream> get_stream() override;

    // Lets go of the connection; its socket closes once no stream holds it.
    void disconnect();

private:
    vek_client() = default;
    ~vek_client() override = default;

    void Drop();

    vek_socket socket_ = VEK_INVALID_SOCKET;
    net_addr_ipv4 peer_;
    std::shared_ptr<vek_socket_presenter> presenter_;
};
