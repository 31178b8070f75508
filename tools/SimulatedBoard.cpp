#include "tools/SimulatedBoard.h"

#include <stdexcept>

#include "vek/net/vek_net.h"

namespace {

// The text itself, once it is known to be an IPv4 address in 127.0.0.0/8.
std::string LoopbackAddress(const std::string& text) {
    uint32_t network = 0;
    if (!net_inet_addr(text.c_str(), &network)) throw std::runtime_error("not an IPv4 address: " + text);
    // Network order: the first byte in memory is the first of the text.
    if (reinterpret_cast<const unsigned char*>(&network)[0] != 127) {
        throw std::runtime_error("not a loopback address: " + text);
    }
    return text;
}

}  // namespace

SimulatedBoard::SimulatedBoard(const std::string& address, uint16_t linkPort, uint16_t announcePort,
                               const std::string& announceTo)
    : address_(LoopbackAddress(address)),
      linkPort_(linkPort),
      announcer_(LoopbackSocket::kDatagram),
      announceTo_(LoopbackAddress(announceTo)),
      announcePort_(announcePort) {
    // Bound to the board's own address, so that this is the sender address
    // the manager sees.
    if (!announcer_.Bind(address_, 0)) {
        throw std::runtime_error("bind " + address_ + ": " + LoopbackSocket::LastError());
    }
    if (!Listen()) {
        throw std::runtime_error("listen on " + address_ + ":" + std::to_string(linkPort_) + ": " +
                                 LoopbackSocket::LastError());
    }
}

SimulatedBoard::~SimulatedBoard() {
    CloseLink();
    StopListening();
}

bool SimulatedBoard::Announce(const std::string& payload) {
    return announcer_.SendTo(payload, announceTo_, announcePort_);
}

bool SimulatedBoard::Listen() {
    if (listener_.IsOpen()) return true;
    try {
        listener_ = LoopbackSocket(LoopbackSocket::kStream);
    } catch (const std::runtime_error&) {
        return false;
    }
    // A board that comes back listens on its port again at once, whatever
    // its earlier links left in TIME_WAIT.
    if (!listener_.Bind(address_, linkPort_, true) || !listener_.Listen(4)) {
        listener_.Close();
        return false;
    }
    if (const uint16_t bound = listener_.Port()) linkPort_ = bound;
    return true;
}

void SimulatedBoard::StopListening() { listener_.Close(); }

bool SimulatedBoard::Accept(int timeoutMs) {
    LoopbackSocket link = listener_.Accept(timeoutMs);
    if (!link.IsOpen()) return false;
    link_ = std::move(link);
    return true;
}

bool SimulatedBoard::Send(const std::string& bytes) {
    if (!link_.IsOpen()) return false;
    if (link_.SendAll(bytes)) return true;
    CloseLink();
    return false;
}

bool SimulatedBoard::ViewerLeft(int timeoutMs) {
    if (!link_.IsOpen()) return true;
    // The viewer never sends anything, so anything readable is its close
    // (or a reset).
    if (!link_.WaitReadable(timeoutMs)) return false;
    char byte;
    if (link_.Receive(&byte, 1) > 0) return false;
    CloseLink();
    return true;
}

void SimulatedBoard::CloseLink() { link_.Close(); }
