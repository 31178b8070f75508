// POSIX half of vek_volume.h: the mounts table and syncfs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "vek/text/vekm_utf8.h"
#include "vek/volumes/vek_drive_roots.h"
#include "vek/volumes/vek_volume.h"

namespace {

// A lone "/" survives the trimming, so "/media/usb//" becomes "/media/usb" and "//" becomes "/".
std::wstring WithoutTrailingSlashes(std::wstring path) {
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    return path;
}

// A NUL inside the path would end it early at c_str(), and open would then see another folder.
bool NativePath(const std::wstring& path, std::string& native) {
    return !path.empty() && path.find(L'\0') == std::wstring::npos && vekm::ToUTF8(native, vekm::str_conv_vek(path));
}

}  // namespace

bool vek_is_volume_root(const std::wstring& folder) {
    const std::wstring wanted = WithoutTrailingSlashes(folder);
    // The root of the whole system is no drive anyone could eject.
    if (wanted.empty() || wanted == L"/") return false;
    const std::vector<std::wstring> points = drive_mount_points_from_mounts(drive_mounts_table());
    return std::find(points.begin(), points.end(), wanted) != points.end();
}

bool vek_flush_volume(const std::wstring& folder) {
    std::string native;
    if (!NativePath(folder, native)) return false;
    // syncfs takes any descriptor on the file system, so read access is enough; O_DIRECTORY makes
    // a plain file fail here.
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int r;
    do {
        // A signal can interrupt the wait, which is no failure of the flush, so only EINTR repeats
        // it.
        r = ::syncfs(fd);
    } while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
}
