// Linked into every test program: points the update server and the disc
// database server settings at a small server on 127.0.0.1 inside the test
// process, before any test runs, so that no test (and no worker a test
// starts) ever reaches the built-in defaults or a server named in the
// developer's own environment. The server answers the disc database's two
// requests with an empty JSON object, so a worker's start-up logs nothing for
// them, and every other request with 404. Tests that need another server set
// the variables themselves (korvid_test::EnvGuard).
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/sandbox/LoopbackReply.h"

namespace {

void Answer(int conn) {
    std::string head;
    char buffer[1024];
    while (!korvid_test::LoopbackHeadDone(head)) {
        const ssize_t n = recv(conn, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    const std::string reply = korvid_test::LoopbackReply(head);
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = send(conn, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

struct LoopbackServers {
    LoopbackServers() {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t length = sizeof addr;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            // Better no test at all than one that talks to the world.
            std::abort();
        }
        const std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
        setenv("KORVID_UPDATE_SERVER", address.c_str(), 1);
        setenv("KORVID_DISCDB_SERVER", address.c_str(), 1);
        // Serves until the process ends.
        std::thread([listener] {
            for (;;) {
                const int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (conn < 0) continue;
                // A client that never sends its request holds up the others
                // for this long at most.
                timeval limit{2, 0};
                setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                Answer(conn);
                close(conn);
            }
        }).detach();
    }
};

const LoopbackServers servers;

}  // namespace
