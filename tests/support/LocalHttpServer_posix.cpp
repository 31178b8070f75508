/*
 * Runs the Python server as a child process joined by two pipes. The child's standard output
 * brings back the port line, and its standard input is held open so that closing it tells the
 * server to end. The constructor forks, waits for the port and keeps the pid and the pipe's write
 * end, which Stop() later gives up.
 */
#include "support/LocalHttpServer.h"

#include "support/ReadFirstLine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace korvid_test {

namespace {

const char kScript[] = KORVID_SOURCE_DIR "/tests/support/http_test_server.py";

}  // namespace

LocalHttpServer::LocalHttpServer(const std::string& root, const std::string& script) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {"python3", script.empty() ? std::string(kScript) : script};
    if (!root.empty()) {
        args.push_back("--root");
        args.push_back(root);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must stay unchanged until exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execvp("python3", argv.data());
        _exit(127);
    }
    // With out[1] still open here, a child that dies early would not show as end of file.
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    if (pid_ < 0) {
        close(out[0]);
        close(stdinFd_);
        throw std::runtime_error("fork failed");
    }
    // The server's first line is "PORT <n>".
    // Python may be slow to start on a loaded machine.
    const std::string line = ReadFirstLine(out[0], 30000);
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) {
        // The destructor does not run when a constructor throws, so the child is stopped and
        // reaped here.
        Stop();
        throw std::runtime_error("the test HTTP server did not start");
    }
    port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
}

LocalHttpServer::~LocalHttpServer() { Stop(); }

void LocalHttpServer::Stop() {
    if (stdinFd_ >= 0) close(stdinFd_);
    stdinFd_ = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    pid_ = -1;
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace korvid_test
