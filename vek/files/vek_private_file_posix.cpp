#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vek/files/vek_private_file.h"

bool vek_write_private_file(const std::string& path, const std::string& bytes) {
    // O_EXCL: an existing key is never overwritten, and a link planted at
    // the path is not followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            ok = false;
        }
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // Not retried on EINTR: the descriptor is gone either way.
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}
