// Linked into every test program: points the update server and the disc
// database server settings at a small server on 127.0.0.1 inside the test
// process, before any test runs, so that no test (and no worker a test
// starts) ever reaches the built-in defaults or a server named in the
// developer's own environment. The server answers the disc database's two
// requests with an empty JSON object, so a worker's start-up logs nothing for
// them, and every other request with 404. Tests that need another server set
// the variables themselves (korvid_test::EnvGuard).
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/EnvGuard.h"
#include "tools/LoopbackSocket.h"

namespace {

// A client that never sends its request holds up the others for this long
// at most.
constexpr int kRequestWaitMs = 2000;

void Answer(LoopbackSocket& conn) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!conn.WaitReadable(kRequestWaitMs)) return;
        const long n = conn.Receive(buffer, sizeof buffer);
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    const bool database = head.rfind("GET /ldimage/", 0) == 0;
    conn.SendAll(database ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"
                          : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

LoopbackSocket Listen() {
    try {
        LoopbackSocket listener(LoopbackSocket::kStream);
        if (listener.Bind("127.0.0.1", 0) && listener.Listen(64) && listener.Port() != 0) return listener;
    } catch (const std::exception&) {}
    // Better no test at all than one that talks to the world.
    std::abort();
}

struct LoopbackServers {
    LoopbackServers() {
        auto listener = std::make_shared<LoopbackSocket>(Listen());
        const std::string address = "127.0.0.1:" + std::to_string(listener->Port());
        update = std::make_unique<korvid_test::EnvGuard>("KORVID_UPDATE_SERVER", address);
        discdb = std::make_unique<korvid_test::EnvGuard>("KORVID_DISCDB_SERVER", address);
        // Serves until the process ends.
        std::thread([listener] {
            for (;;) {
                LoopbackSocket conn = listener->Accept(LoopbackSocket::kForever);
                if (conn.IsOpen()) Answer(conn);
            }
        }).detach();
    }

    std::unique_ptr<korvid_test::EnvGuard> update;
    std::unique_ptr<korvid_test::EnvGuard> discdb;
};

const LoopbackServers servers;

}  // namespace
