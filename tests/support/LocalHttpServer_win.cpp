// Windows (under wine, scripts/test-windows): the same Python server, a Linux
// program started through tests/support/wine_child.py (WineChild_win.h).
// pid_ holds wine_child.py's process id; stdinFd_ is not used.
#include "support/LocalHttpServer.h"

#include "support/WineChild_win.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace korvid_test {

namespace {

const char kScript[] = KORVID_SOURCE_DIR "/tests/support/http_test_server.py";

}  // namespace

LocalHttpServer::LocalHttpServer(const std::string& root, const std::string& script) {
    std::vector<std::string> args = {"python3", script.empty() ? std::string(kScript) : UnixPathOf(script)};
    if (!root.empty()) {
        args.push_back("--root");
        args.push_back(UnixPathOf(root));
    }
    WineChild child(args, false);
    // The server's first line is "PORT <n>".
    const std::string line = child.ReadLine(30000);
    if (line.rfind("PORT ", 0) != 0) {
        throw std::runtime_error("the test HTTP server did not start");
    }
    port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    pid_ = child.Detach();
}

LocalHttpServer::~LocalHttpServer() { Stop(); }

void LocalHttpServer::Stop() {
    StopWineChild(pid_);
    pid_ = -1;
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace korvid_test
