// Windows twin of LoopbackServers_posix.cpp (read that file's comment): the
// same server on Winsock, and the variables set with the C runtime's
// _putenv_s.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "support/sandbox/LoopbackReply.h"

namespace {

void Answer(SOCKET conn) {
    std::string head;
    char buffer[1024];
    while (!korvid_test::LoopbackHeadDone(head)) {
        const int n = recv(conn, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    const std::string reply = korvid_test::LoopbackReply(head);
    size_t sent = 0;
    while (sent < reply.size()) {
        const int n = send(conn, reply.data() + sent, static_cast<int>(reply.size() - sent), 0);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

struct LoopbackServers {
    LoopbackServers() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) std::abort();
        const SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        int length = sizeof addr;
        if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            // Better no test at all than one that talks to the world.
            std::abort();
        }
        const std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
        _putenv_s("KORVID_UPDATE_SERVER", address.c_str());
        _putenv_s("KORVID_DISCDB_SERVER", address.c_str());
        // Serves until the process ends.
        std::thread([listener] {
            for (;;) {
                const SOCKET conn = accept(listener, nullptr, nullptr);
                if (conn == INVALID_SOCKET) {
                    Sleep(10);
                    continue;
                }
                // A client that never sends its request holds up the others
                // for this long at most.
                DWORD limit = 2000;
                setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
                Answer(conn);
                closesocket(conn);
            }
        }).detach();
    }
};

const LoopbackServers servers;

}  // namespace
