/*
 * Plays a board with three raw descriptors: a datagram socket for announcements, a TCP listener
 * and at most one accepted link, where -1 stands for no socket. The constructor binds the first
 * and starts the listener; after that the owner calls Accept, then Send or ViewerLeft on the link.
 * Listener and link live apart, so either can be closed and opened again while the other stays.
 */
#include "tools/SimulatedBoard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

uint32_t LoopbackAddress(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) throw std::runtime_error("not an IPv4 address: " + text);
    if ((ntohl(address.s_addr) >> 24) != 127) throw std::runtime_error("not a loopback address: " + text);
    return address.s_addr;
}

sockaddr_in SocketAddress(uint32_t addressNetwork, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addressNetwork;
    return sa;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Takes the descriptor by reference so that the member itself becomes -1, which the other methods
// test and which makes a repeated close do nothing.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

// Both addresses are checked in the initializers, before a socket exists, so a bad one leaves
// nothing to close. Once the body runs, a failure has to close the announcer by hand, because the
// destructor does not run for an object whose constructor threw.
SimulatedBoard::SimulatedBoard(const std::string& address, uint16_t linkPort, uint16_t announcePort,
                               const std::string& announceTo)
    : address_(address),
      addressNetwork_(LoopbackAddress(address)),
      linkPort_(linkPort),
      announceToNetwork_(LoopbackAddress(announceTo)),
      announcePort_(announcePort) {
    announcer_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (announcer_ < 0) Fail("socket");
    // Bound to the board's own address, so that this is the sender address
    // the manager sees.
    const sockaddr_in from = SocketAddress(addressNetwork_, 0);
    if (bind(announcer_, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0) {
        const std::string what = "bind " + address_;
        CloseFd(announcer_);
        Fail(what);
    }
    if (!Listen()) {
        const std::string what = "listen on " + address_ + ":" + std::to_string(linkPort_);
        CloseFd(announcer_);
        Fail(what);
    }
}

SimulatedBoard::~SimulatedBoard() {
    CloseLink();
    StopListening();
    CloseFd(announcer_);
}

bool SimulatedBoard::Announce(const std::string& payload) {
    const sockaddr_in to = SocketAddress(announceToNetwork_, announcePort_);
    const ssize_t sent =
        sendto(announcer_, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    // True means only that the system took the whole datagram; UDP does not tell whether anyone
    // received it.
    return sent == static_cast<ssize_t>(payload.size());
}

bool SimulatedBoard::Listen() {
    if (listener_ >= 0) return true;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    // A board that comes back listens on its port again at once, whatever
    // its earlier links left in TIME_WAIT.
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const sockaddr_in at = SocketAddress(addressNetwork_, linkPort_);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0 || listen(listener_, 4) != 0) {
        CloseFd(listener_);
        return false;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    // Keeps the port the system chose when linkPort_ was 0, so that a Listen after StopListening
    // binds that same port and not a new one.
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) linkPort_ = ntohs(bound.sin_port);
    return true;
}

// An accepted link has its own descriptor and survives this; connections still waiting to be
// accepted do not.
void SimulatedBoard::StopListening() { CloseFd(listener_); }

bool SimulatedBoard::Accept(int timeoutMs) {
    // poll ignores a negative descriptor and would sit out the whole timeout, so a stopped
    // listener is answered here at once.
    if (listener_ < 0 || !WaitReadable(listener_, timeoutMs)) return false;
    const int link = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (link < 0) return false;
    // The old link goes only when the new one is in hand; a timeout or a failed accept leaves it
    // open.
    CloseLink();
    link_ = link;
    return true;
}

bool SimulatedBoard::Send(const std::string& bytes) {
    size_t done = 0;
    while (link_ >= 0 && done < bytes.size()) {
        const ssize_t n = send(link_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            CloseLink();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Without a link the loop is skipped and this gives false, also for empty bytes.
    return link_ >= 0;
}

bool SimulatedBoard::ViewerLeft(int timeoutMs) {
    if (link_ < 0) return true;
    // The viewer never sends anything, so anything readable is its close
    // (or a reset).
    if (!WaitReadable(link_, timeoutMs)) return false;
    char byte;
    const ssize_t n = recv(link_, &byte, 1, MSG_DONTWAIT);
    // A byte that did arrive is dropped and the viewer counts as still there; 0, its orderly
    // close, falls through and ends the link here too.
    if (n > 0) return false;
    CloseLink();
    return true;
}

void SimulatedBoard::CloseLink() { CloseFd(link_); }
