/*
 * Ties a socket's closing to shared-pointer release.
 */
#include "vek/net/vek_socket_presenter.h"

std::shared_ptr<vek_socket_presenter> vek_socket_presenter::CreateInstance(vek_socket socket,
                                                                           const net_addr_ipv4& address) {
    // The private constructor and destructor rule out make_shared and the default deleter.
    return std::shared_ptr<vek_socket_presenter>(new vek_socket_presenter(socket, address), VekDeleter::deleter());
}

void vek_socket_presenter::DeleteInstance() { delete this; }

vek_socket_presenter::~vek_socket_presenter() {
    // A failed close replaces the stored last error, so read that before releasing.
    if (socket_ != VEK_INVALID_SOCKET) net_close(socket_);
}
