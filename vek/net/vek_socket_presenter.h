#pragma once
// Owner of one socket: the socket closes when the last shared pointer to its
// presenter goes away. The TCP client and every stream it hands out share
// one presenter, so a connection stays open while any of them holds it.
// Threading: used by one thread at a time. Errors: nothing throws.
#include <memory>

#include "vek/base/VekDeleter.h"
#include "vek/net/vek_net.h"

class vek_socket_presenter : public VekDeleter {
public:
    // Takes ownership of socket. Never returns an empty pointer.
    static std::shared_ptr<vek_socket_presenter> CreateInstance(vek_socket socket, const net_addr_ipv4& address);

    void DeleteInstance() override;

    vek_socket GetSocket() const { return socket_; }
    const net_addr_ipv4& GetAddress() const { return address_; }

private:
    vek_socket_presenter(vek_socket socket, const net_addr_ipv4& address) : socket_(socket), address_(address) {}
    ~vek_socket_presenter() override;

    vek_socket socket_;
    net_addr_ipv4 address_;
};
