#pragma once
// Python's own file server (python3 -m http.server) serving a folder at the
// root of an ephemeral port on 127.0.0.1: the server the README tells users
// to run for the demo disc database, with its real behaviour (Content-Length
// bodies, Last-Modified, 304 answers to If-Modified-Since). Stopped when the
// object goes, and by itself if the test process dies. Failing to start
// throws std::runtime_error.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace korvid_test {

class StaticFileServer {
public:
    explicit StaticFileServer(const std::string& root);
    ~StaticFileServer();
    StaticFileServer(const StaticFileServer&) = delete;
    StaticFileServer& operator=(const StaticFileServer&) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1:<port>", as the server settings take it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    void Stop();

    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace korvid_test
