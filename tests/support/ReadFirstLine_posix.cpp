/*
 * Takes one byte at a time, so nothing after the newline is consumed, and gives up with an empty
 * string on timeout, error or end of input.
 */
#include "support/ReadFirstLine.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korvid_test {

std::string ReadFirstLine(int fd, int timeout_ms) {
    std::string line;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return std::string();
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::string();
        if (c == '\n') return line;
        line.push_back(c);
    }
}

}  // namespace korvid_test
