// POSIX half of vek_lock.h: flock on a file opened without following links.
// flock locks belong to the open file: the kernel drops them when the last
// descriptor closes, which process exit does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "vek/files/vek_lock.h"
#include "vek/text/vekm_utf8.h"

struct vek_lock {
    int fd;
};

namespace {

int OpenLockFile(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return -1;
    std::string native;
    if (!vekm::ToUTF8(native, vekm::str_conv_vek(path))) return -1;
    // Non-blocking, so that a FIFO planted at the name cannot hang the open.
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

vek_lock_result vek_lock_take(const std::wstring& path, vek_lock** lock) {
    if (!lock) return VEK_LOCK_FAILED;
    *lock = nullptr;
    const int fd = OpenLockFile(path);
    if (fd < 0) return VEK_LOCK_FAILED;
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? VEK_LOCK_HELD : VEK_LOCK_FAILED;
    }
    *lock = new (std::nothrow) vek_lock{fd};
    if (!*lock) {
        ::close(fd);
        return VEK_LOCK_FAILED;
    }
    return VEK_LOCK_TAKEN;
}

void vek_lock_release(vek_lock* lock) {
    if (!lock) return;
    ::close(lock->fd);
    delete lock;
}
