#include "support/ScriptedPeer.h"

#include <algorithm>
#include <stdexcept>

namespace korvid_test {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + LoopbackSocket::LastError()); }

}  // namespace

ScriptedPeer::ScriptedPeer(int backlog) : listener_(LoopbackSocket::kStream) {
    if (!listener_.Bind("127.0.0.1", 0)) Fail("bind");
    if (!listener_.Listen(backlog)) Fail("listen");
    port_ = listener_.Port();
}

ScriptedPeer::~ScriptedPeer() {
    CloseConnection();
    CloseListener();
}

bool ScriptedPeer::Accept(int timeout_ms) {
    CloseConnection();
    conn_ = listener_.Accept(timeout_ms);
    return conn_.IsOpen();
}

bool ScriptedPeer::Send(const std::string& bytes) { return conn_.SendAll(bytes); }

std::string ScriptedPeer::ReadRequestHead(int timeout_ms) {
    std::string got;
    while (got.size() < 4 || got.compare(got.size() - 4, 4, "\r\n\r\n") != 0) {
        if (!conn_.WaitReadable(timeout_ms)) break;
        char c;
        if (conn_.Receive(&c, 1) != 1) break;
        got.push_back(c);
    }
    return got;
}

std::string ScriptedPeer::ReadBytes(size_t n, int timeout_ms) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        if (!conn_.WaitReadable(timeout_ms)) break;
        const long r = conn_.Receive(buffer, std::min(sizeof(buffer), n - got.size()));
        if (r <= 0) break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

bool ScriptedPeer::SeesClose(int timeout_ms) {
    char buffer[256];
    for (;;) {
        if (!conn_.WaitReadable(timeout_ms)) return false;
        const long r = conn_.Receive(buffer, sizeof(buffer));
        if (r == LoopbackSocket::kClosed || r == LoopbackSocket::kReset) return true;
        if (r < 0) return false;
    }
}

void ScriptedPeer::CloseConnection() { conn_.Close(); }

void ScriptedPeer::CloseListener() { listener_.Close(); }

RefusingPort::RefusingPort() : socket_(LoopbackSocket::kStream) {
    if (!socket_.Bind("127.0.0.1", 0)) Fail("bind");
    port_ = socket_.Port();
}

HeldUdpPort::HeldUdpPort(uint16_t port) : socket_(LoopbackSocket::kDatagram), port_(port) {
    if (!socket_.Bind("0.0.0.0", port)) {
        if (port == 0) Fail("bind");
        socket_.Close();
        return;
    }
    port_ = socket_.Port();
}

void HeldUdpPort::Release() { socket_.Close(); }

uint16_t FreeUdpPort() { return HeldUdpPort().port(); }

}  // namespace korvid_test
