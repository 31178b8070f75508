#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for tests: Python's http.server with
// the handler script tests/support/http_test_server.py (its first lines list the
// routes: fixed status codes, sized, chunked and unsized bodies, conditional
// answers with ETag and Last-Modified, files from a folder). Started as a
// child process on an ephemeral port; stopped when the object goes, and by
// itself if the test process dies. Failing to start throws
// std::runtime_error.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace korvid_test {

class LocalHttpServer {
public:
    // root: folder served under /files/ (empty for none). script: another
    // server script that speaks the same way ("PORT <n>", --root, ends with
    // its standard input), in place of the default one.
    explicit LocalHttpServer(const std::string& root = std::string(), const std::string& script = std::string());
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path (which starts with "/").
    std::string Url(const std::string& path) const;

private:
    void Stop();

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace korvid_test
