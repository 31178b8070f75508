/*
 * Binds a UDP socket to every local address and keeps the descriptor, so the port stays taken
 * until the destructor closes it. A descriptor of -1 means the port was not obtained.
 */
#include "support/HeldUdpPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace korvid_test {

HeldUdpPort::HeldUdpPort(uint16_t port) : port_(port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        // close() may change errno, so the bind error is saved for the message.
        const int error = errno;
        close(fd_);
        fd_ = -1;
        if (port == 0) throw std::runtime_error(std::string("bind: ") + std::strerror(error));
        return;
    }
    socklen_t length = sizeof(sa);
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length) == 0) port_ = ntohs(sa.sin_port);
}

HeldUdpPort::~HeldUdpPort() {
    if (fd_ >= 0) close(fd_);
}

// The temporary closes its socket only after port() has been read.
uint16_t FreeUdpPort() { return HeldUdpPort().port(); }

}  // namespace korvid_test
