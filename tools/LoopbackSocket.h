#pragma once
// One socket of the test servers, the scripted peers and the simulated
// boards: the only socket code of tests/ and tools/, so that each of them is
// written once for both systems. Kept apart from vek/net on purpose: these
// are the far ends that vek/net's own tests, the worker's board tests and the
// window's board tests talk to, and a far end built on the code under test
// would share its mistakes.
//
// Move-only; the socket closes with the object and is never inherited by a
// child process. A port is never shared with another socket that is bound to
// it (Windows' exclusive use, Linux's default). Errors: only the constructor throws (std::runtime_error
// "socket: " and the system's text); everything else reports by its result.
// One thread at a time.
#include <cstdint>
#include <string>

class LoopbackSocket {
public:
    enum Type { kStream, kDatagram };
    // Receive's results besides a byte count.
    static constexpr long kClosed = 0;  // the peer closed its end in order
    static constexpr long kError = -1;  // see LastError
    static constexpr long kReset = -2;  // the peer reset or aborted the connection
    // WaitReadable and Accept without a time limit.
    static constexpr int kForever = -1;

    LoopbackSocket() = default;
    explicit LoopbackSocket(Type type);
    ~LoopbackSocket();
    LoopbackSocket(LoopbackSocket&& other) noexcept;
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept;
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool IsOpen() const { return handle_ != kNone; }
    void Close();

    // address is dotted IPv4 text, "0.0.0.0" for every local address; port 0
    // lets the system choose one (see Port). again: a server that comes back
    // takes its port at once, whatever its earlier connections left in
    // TIME_WAIT.
    bool Bind(const std::string& address, uint16_t port, bool again = false);
    bool Listen(int backlog);
    // The local port the socket is bound to; 0 when it is not.
    uint16_t Port() const;

    // True when a read (or an accept) would not wait, within timeoutMs.
    bool WaitReadable(int timeoutMs) const;
    // The next pending connection within timeoutMs; a closed socket when
    // none came or it could not be taken.
    LoopbackSocket Accept(int timeoutMs);
    // Sends every byte, as many sends as it takes; false once one fails.
    bool SendAll(const std::string& bytes);
    // One receive of at most size bytes: the byte count, or kClosed, kError
    // or kReset. Waits for data unless WaitReadable said there is some.
    long Receive(char* buffer, size_t size);
    // One datagram to the dotted IPv4 address and port; true when all of it
    // went.
    bool SendTo(const std::string& payload, const std::string& address, uint16_t port);

    // The system's text for the last failed call of this thread.
    static std::string LastError();

private:
    static constexpr intptr_t kNone = -1;
    explicit LoopbackSocket(intptr_t handle) : handle_(handle) {}

    intptr_t handle_ = kNone;
};
