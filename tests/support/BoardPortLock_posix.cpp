#include "support/BoardPortLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace korvid_test {

BoardPortLock::BoardPortLock() {
    fd_ = ::open("/tmp/korvid-board-port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Without the lock the test still runs; it only loses its turn.
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
}

BoardPortLock::~BoardPortLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace korvid_test
