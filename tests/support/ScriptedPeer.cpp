// What the scripted peer does with its socket, alike on every platform; the
// socket calls are in ScriptedPeer_posix.cpp and ScriptedPeer_win.cpp.
#include "support/ScriptedPeer.h"

#include <algorithm>

#include "support/ScriptedPeerSocket.h"

namespace korvid_test {

ScriptedPeer::~ScriptedPeer() {
    CloseConnection();
    CloseListener();
}

// SendSome may take only part of the data, so the loop goes on from what was sent. An empty string
// succeeds without touching the socket.
bool ScriptedPeer::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = peer_socket::SendSome(conn_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ScriptedPeer::ReadRequestHead(int timeout_ms) {
    std::string got;
    // The size is tested first because got.size() - 4 would wrap around below four bytes.
    while (got.size() < 4 || got.compare(got.size() - 4, 4, "\r\n\r\n") != 0) {
        if (!peer_socket::WaitReadable(conn_, timeout_ms)) break;
        char c;
        // Single bytes, so that a body following the head stays in the socket for ReadBytes().
        if (peer_socket::Receive(conn_, &c, 1) != 1) break;
        got.push_back(c);
    }
    return got;
}

std::string ScriptedPeer::ReadBytes(size_t n, int timeout_ms) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        if (!peer_socket::WaitReadable(conn_, timeout_ms)) break;
        // Asks for no more than is missing: with n = 5000 and 4096 read, at most 904, leaving
        // later bytes for the next call.
        const int r = peer_socket::Receive(conn_, buffer, std::min(sizeof(buffer), n - got.size()));
        if (r <= 0) break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

// Pending data is read and dropped, as the end shows only behind it; each piece restarts the
// timeout. A reset also counts as closed.
bool ScriptedPeer::SeesClose(int timeout_ms) {
    char buffer[256];
    for (;;) {
        if (!peer_socket::WaitReadable(conn_, timeout_ms)) return false;
        const int r = peer_socket::Receive(conn_, buffer, sizeof(buffer));
        if (r == 0) return true;
        if (r < 0) return peer_socket::WasReset();
    }
}

void ScriptedPeer::CloseConnection() { peer_socket::Close(conn_); }

void ScriptedPeer::CloseListener() { peer_socket::Close(listener_); }

RefusingPort::~RefusingPort() { peer_socket::Close(fd_); }

HeldUdpPort::~HeldUdpPort() { Release(); }

void HeldUdpPort::Release() { peer_socket::Close(fd_); }

uint16_t FreeUdpPort() { return HeldUdpPort().port(); }

}  // namespace korvid_test
