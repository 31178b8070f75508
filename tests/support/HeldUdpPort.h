#pragma once
// A UDP port bound on every local address for the life of the object, so
// that nobody else can bind it: for tests of a receiver whose port is taken.
// Plain POSIX sockets, independent of the code under test.
#include <cstdint>

namespace korvid_test {

class HeldUdpPort {
public:
    // Port 0 holds a free port chosen by the system. With another port,
    // Held() tells whether this object holds it (someone else may already).
    explicit HeldUdpPort(uint16_t port = 0);
    ~HeldUdpPort();
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;

    bool Held() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A UDP port that was free a moment ago, for a receiver the test then makes:
// the next free port the system hands out, released again at once.
uint16_t FreeUdpPort();

}  // namespace korvid_test
