#pragma once
// The far end of a TCP connection on 127.0.0.1, driven step by step from the
// test's own thread: it listens on an ephemeral port, accepts, and sends and
// reads raw bytes when told to, so a test can put exactly the bytes it wants
// on the wire (odd HTTP responses, a close in the middle of a body) and see
// exactly what the client wrote. Its sockets (tools/LoopbackSocket.h) are
// independent of the code under test. Failures to set up throw
// std::runtime_error.
#include <cstdint>
#include <string>

#include "tools/LoopbackSocket.h"

namespace korvid_test {

class ScriptedPeer {
public:
    // Listens with the given backlog.
    explicit ScriptedPeer(int backlog = 8);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    uint16_t port() const { return port_; }

    // Accepts the next pending connection, waiting at most timeout_ms; any
    // connection accepted before is closed first. False if none came.
    bool Accept(int timeout_ms = 5000);
    // Sends all of bytes on the accepted connection; false on failure.
    bool Send(const std::string& bytes);
    // Reads until the blank line that ends an HTTP request head (included in
    // the result), the peer closes, or timeout_ms passes without data.
    std::string ReadRequestHead(int timeout_ms = 5000);
    // Reads exactly n bytes unless the peer closes or timeout_ms passes
    // without data first.
    std::string ReadBytes(size_t n, int timeout_ms = 5000);
    // True once the client has closed its end (a read sees the end).
    bool SeesClose(int timeout_ms = 5000);
    // Closes the accepted connection (orderly, FIN).
    void CloseConnection();
    // Stops listening; new connections to the port are then refused.
    void CloseListener();

private:
    LoopbackSocket listener_;
    LoopbackSocket conn_;
    uint16_t port_ = 0;
};

// Holds a TCP port on 127.0.0.1 that is bound but not listening, so that a
// connect to it is refused for as long as the object lives.
class RefusingPort {
public:
    RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t port() const { return port_; }

private:
    LoopbackSocket socket_;
    uint16_t port_ = 0;
};

// Binds a UDP socket to any local address and keeps it, so the port is
// taken for as long as the object lives. Port 0 holds an ephemeral port
// chosen by the system; with another port, Held() tells whether this object
// got it (someone else may have it already).
class HeldUdpPort {
public:
    explicit HeldUdpPort(uint16_t port = 0);
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;
    uint16_t port() const { return port_; }
    bool Held() const { return socket_.IsOpen(); }
    // Lets the port go, for a test that wants a free port it knows.
    void Release();

private:
    LoopbackSocket socket_;
    uint16_t port_ = 0;
};

// A UDP port that was free a moment ago, for a receiver the test then makes.
uint16_t FreeUdpPort();

}  // namespace korvid_test
