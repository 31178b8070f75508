// POSIX half of VekVolumeWatch: the kernel marks an open mount table with
// POLLPRI (and POLLERR) whenever a mount or unmount in this mount namespace
// changed it, and the mark is cleared by the poll that reports it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "vek/volumes/VekVolumeWatch.h"

namespace {

class MountTableWatch : public VekVolumeWatch {
public:
    explicit MountTableWatch(int fd) : fd_(fd) {}

    bool TakeChange() override {
        pollfd entry = {fd_, POLLPRI, 0};
        if (::poll(&entry, 1, 0) <= 0) return false;
        return (entry.revents & (POLLPRI | POLLERR)) != 0;
    }

    void DeleteInstance() override { delete this; }

private:
    ~MountTableWatch() override { ::close(fd_); }

    const int fd_;
};

}  // namespace

std::shared_ptr<VekVolumeWatch> VekVolumeWatch::GetInstance() {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<VekVolumeWatch>(new MountTableWatch(fd), VekDeleter::deleter());
}
