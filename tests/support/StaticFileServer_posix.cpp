/*
 * Runs Python's http.server as a child process and learns its port from the first line it prints
 * through a pipe. The constructor forks, reads that line and keeps pid_ and port_; Stop ends and
 * reaps the child, from the destructor or when the line names no port.
 */
#include "support/StaticFileServer.h"

#include "support/ReadFirstLine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace korvid_test {

StaticFileServer::StaticFileServer(const std::string& root) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; the changed parent id
        // shows it.
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy open, a child that dies early would never show as end of file.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        throw std::runtime_error("fork failed");
    }
    // The server's first line is "Serving HTTP on 127.0.0.1 port <n> (...) ...".
    // Python may be slow to start on a loaded machine.
    const std::string line = ReadFirstLine(out[0], 30000);
    close(out[0]);
    const std::string marker = " port ";
    const size_t at = line.find(marker);
    if (at == std::string::npos) {
        // A throwing constructor runs no destructor, so the child is stopped here.
        Stop();
        throw std::runtime_error("python3 -m http.server did not start");
    }
    port_ = static_cast<uint16_t>(std::atoi(line.c_str() + at + marker.size()));
}

StaticFileServer::~StaticFileServer() { Stop(); }

void StaticFileServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    pid_ = -1;
}

}  // namespace korvid_test
