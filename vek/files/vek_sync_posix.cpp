// POSIX half of vek_sync.h: fsync of a descriptor opened for the purpose.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "vek/files/vek_sync.h"
#include "vek/text/vekm_utf8.h"

namespace {

bool FsyncPath(const std::wstring& path, int flags) {
    // c_str() is read only up to an embedded NUL, so such a path would open and flush a shorter
    // name.
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
    std::string native;
    if (!vekm::ToUTF8(native, vekm::str_conv_vek(path))) return false;
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO; O_NOFOLLOW
    // refuses a link only in the last path component.
    const int fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
}

}  // namespace

bool vek_flush_file(const std::wstring& path) { return FsyncPath(path, O_RDONLY); }

bool vek_flush_folder(const std::wstring& folder) { return FsyncPath(folder, O_RDONLY | O_DIRECTORY); }
