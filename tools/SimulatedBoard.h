#pragma once
// One Korvid board as the manager sees it on the network, played on the
// loopback interface: it announces itself with the 13-byte UDP datagram from
// an address of its own (127.0.0.2, 127.0.0.3, ...: Linux delivers the whole
// 127.0.0.0/8 range locally) to 127.0.0.1, and it is the TCP server of the
// board link on that same address, sending log text to whoever connects.
//
// Driven step by step by its owner (the korvid-board-sim program, the tests,
// the benchmark), so that each can say exactly when a board announces, takes
// a link, sends which bytes and drops the link. Its sockets
// (tools/LoopbackSocket.h) are independent of the manager's own network code
// that it exercises.
//
// Nothing leaves the machine: the board's own address and the destination of
// its announcements must both be in 127.0.0.0/8, or the constructor throws.
// Errors: the constructor throws std::runtime_error when a socket cannot be
// made or bound; the steps report by their result. One thread at a time.
#include <cstdint>
#include <string>

#include "tools/LoopbackSocket.h"

class SimulatedBoard {
public:
    static constexpr const char* kAnnouncement = "KorvidWrapper";

    // linkPort 0 picks a free port (see LinkPort). Listens at once.
    SimulatedBoard(const std::string& address, uint16_t linkPort, uint16_t announcePort,
                   const std::string& announceTo = "127.0.0.1");
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    const std::string& Address() const { return address_; }
    uint16_t LinkPort() const { return linkPort_; }

    // One datagram, the announcement unless told otherwise.
    bool Announce(const std::string& payload = kAnnouncement);

    // Takes a pending link, waiting at most timeoutMs; a link taken before is
    // closed first. False when none came.
    bool Accept(int timeoutMs);
    bool Linked() const { return link_.IsOpen(); }
    // Sends all of bytes on the link; false (and the link closed) when the
    // viewer has gone or there is no link.
    bool Send(const std::string& bytes);
    // True once the viewer has closed its end of the link, waiting at most
    // timeoutMs; the link is then closed here too.
    bool ViewerLeft(int timeoutMs);
    // Orderly close of the link.
    void CloseLink();

    // Refuses new links (connects are reset) until Listen; an open link stays.
    void StopListening();
    // Listens again on the same port; false when the port cannot be had.
    bool Listen();

private:
    std::string address_;
    uint16_t linkPort_ = 0;
    LoopbackSocket announcer_;
    LoopbackSocket listener_;
    LoopbackSocket link_;
    std::string announceTo_;
    uint16_t announcePort_ = 0;
};
