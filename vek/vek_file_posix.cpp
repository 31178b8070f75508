// POSIX file access: every call the library makes to the OS for files and
// folders is in this file.
//
// Share modes: the open modes say that other openers "may read" a file while
// it is open here. POSIX has no share modes, so no opener is kept out: others
// may read and also write while we hold it, and nobody here takes advisory
// locks, because the program itself never opens one file twice at once.
#include "vek/vek_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <vector>

#include "vek/vekm_utf8.h"

struct vek_io {
    int fd;
};

struct vek_find {
    DIR* dir;
};

namespace {

// A NUL inside a path would silently cut it short and name another file.
bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Strict UTF-8: the lenient locale conversion drops what it cannot convert,
// which would also name another file.
bool ToNativePath(const std::wstring& wide, std::string& native) {
    if (wide.find(L'\0') != std::wstring::npos) return false;
    native.clear();
    return vekm::ToUTF8(native, vekm::str_conv_vek(wide));
}

int OpenFlags(open_type mode) {
    switch (mode) {
        case VEK_OPEN_READ: return O_RDONLY;
        case VEK_OPEN_READWRITE: return O_RDWR | O_CREAT;
        case VEK_OPEN_WRITE: return O_WRONLY | O_CREAT | O_TRUNC;
        // Positioned at the end rather than O_APPEND, so a seek still
        // decides where the next write goes, as on the other platform.
        case VEK_OPEN_APPEND: return O_WRONLY | O_CREAT;
        case VEK_OPEN_CREATE_NEW: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    }
    return -1;
}

vek_io* OpenNative(const std::string& path, open_type mode) {
    const int flags = OpenFlags(mode);
    if (flags < 0 || path.empty() || HasNul(path)) return nullptr;
    // Devices are refused before they are opened at all: opening one can
    // have effects of its own. The check after opening still decides.
    struct stat st;
    if (mode != VEK_OPEN_CREATE_NEW && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
    int fd;
    do {
        // Non-blocking only for the open itself: a named pipe in place of a
        // disc image or policy file would otherwise block the caller (the
        // worker thread, and with it shutdown) until some writer appears.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    // Reading a folder opens fine here; elsewhere it does not. Pipes,
    // sockets and devices are no files either.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (mode == VEK_OPEN_APPEND && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return nullptr;
    }
    vek_io* io = new (std::nothrow) vek_io{fd};
    if (!io) ::close(fd);
    return io;
}

vek_io* OpenChecked(const std::string& path, open_type mode) {
    vek_io* io = OpenNative(path, mode);
    uint64_t size = 0;
    if (io && !vek_get_size(&size, io)) {
        vek_close(io);
        return nullptr;
    }
    return io;
}

bool MkDirNative(const std::string& path) {
    if (path.empty() || HasNul(path)) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RmDirNative(const std::string& path) {
    return !path.empty() && !HasNul(path) && ::rmdir(path.c_str()) == 0;
}

bool FreeSpaceNative(const std::string& folder, uint64_t* free_bytes) {
    if (!free_bytes || folder.empty() || HasNul(folder)) return false;
    struct statvfs sv;
    if (::statvfs(folder.c_str(), &sv) != 0) return false;
    // f_bavail leaves out the blocks kept for the superuser.
    *free_bytes = static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize);
    return true;
}

// Deletes files only, as the name promises: unlink refuses folders.
bool DeleteNative(const std::string& path) {
    return !path.empty() && !HasNul(path) && ::unlink(path.c_str()) == 0;
}

bool MoveNative(const std::string& new_path, const std::string& existing_path) {
    if (new_path.empty() || existing_path.empty() || HasNul(new_path) || HasNul(existing_path)) return false;
    return ::rename(existing_path.c_str(), new_path.c_str()) == 0;
}

}  // namespace

vek_io* vek_open(const std::string& path, open_type mode) { return OpenChecked(path, mode); }

vek_io* vek_open(const std::wstring& path, open_type mode) {
    std::string native;
    return ToNativePath(path, native) ? OpenChecked(native, mode) : nullptr;
}

bool vek_read(void* buffer, uint32_t count, uint32_t* count_read, vek_io* io) {
    if (count_read) *count_read = 0;
    if (!io || (!buffer && count)) return false;
    ssize_t r;
    do {
        r = ::read(io->fd, buffer, count);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    if (count_read) *count_read = static_cast<uint32_t>(r);
    return true;
}

bool vek_write(const void* buffer, uint32_t count, uint32_t* count_written, vek_io* io) {
    if (count_written) *count_written = 0;
    if (!io || (!buffer && count)) return false;
    ssize_t r;
    do {
        r = ::write(io->fd, buffer, count);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    if (count_written) *count_written = static_cast<uint32_t>(r);
    return true;
}

bool vek_seek(int64_t offset, seek_type origin, vek_io* io) {
    if (!io) return false;
    int whence;
    switch (origin) {
        case VEK_SEEK_START: whence = SEEK_SET; break;
        case VEK_SEEK_CURRENT: whence = SEEK_CUR; break;
        case VEK_SEEK_END: whence = SEEK_END; break;
        default: return false;
    }
    return ::lseek(io->fd, static_cast<off_t>(offset), whence) >= 0;
}

bool vek_tell(uint64_t* position, vek_io* io) {
    if (!io || !position) return false;
    const off_t p = ::lseek(io->fd, 0, SEEK_CUR);
    if (p < 0) return false;
    *position = static_cast<uint64_t>(p);
    return true;
}

bool vek_get_size(uint64_t* size, vek_io* io) {
    if (!io || !size) return false;
    struct stat st;
    if (::fstat(io->fd, &st) != 0 || st.st_size < 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool vek_flush(vek_io* io) {
    if (!io) return false;
    int r;
    do {
        r = ::fsync(io->fd);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

bool vek_truncate(uint64_t length, vek_io* io) {
    if (!io) return false;
    bool ok = length <= static_cast<uint64_t>(INT64_MAX);
    if (ok) {
        int r;
        do {
            r = ::ftruncate(io->fd, static_cast<off_t>(length));
        } while (r < 0 && errno == EINTR);
        ok = r == 0;
    }
    const bool rewound = ::lseek(io->fd, 0, SEEK_SET) == 0;
    return ok && rewound;
}

void vek_close(vek_io* io) {
    if (!io) return;
    // No retry: after EINTR the descriptor is already gone on Linux.
    ::close(io->fd);
    delete io;
}

int64_t vek_get_time_last_modified(vek_io* io) {
    if (!io) return -1;
    struct stat st;
    if (::fstat(io->fd, &st) != 0) return -1;
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr int64_t kEpochShift = 11644473600LL;
    const int64_t seconds = static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochShift;
    if (seconds < 0) return -1;
    return seconds * 10000000LL + static_cast<int64_t>(st.st_mtim.tv_nsec) / 100;
}

bool vek_file_exists(const std::string& path) {
    vek_io* io = vek_open(path, VEK_OPEN_READ);
    vek_close(io);
    return io != nullptr;
}

bool vek_file_exists(const std::wstring& path) {
    vek_io* io = vek_open(path, VEK_OPEN_READ);
    vek_close(io);
    return io != nullptr;
}

bool vek_mkdir(const std::string& path) { return MkDirNative(path); }

bool vek_mkdir(const std::wstring& path) {
    std::string native;
    return ToNativePath(path, native) && MkDirNative(native);
}

bool vek_rmdir(const std::string& path) { return RmDirNative(path); }

bool vek_rmdir(const std::wstring& path) {
    std::string native;
    return ToNativePath(path, native) && RmDirNative(native);
}

// Not bound to a fixed buffer: folders here may be longer than 260 bytes,
// and a cut-off path must not pass for the current folder.
bool vek_get_curdir(std::wstring& path) {
    std::vector<char> buffer(PATH_MAX + 1);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
    std::wstring wide = vekm::str_conv(std::string(buffer.data()));
    if (wide.empty()) return false;
    path = wide;
    return true;
}

bool vek_get_freespace(const std::string& folder, uint64_t* free_bytes) {
    return FreeSpaceNative(folder, free_bytes);
}

bool vek_get_freespace(const std::wstring& folder, uint64_t* free_bytes) {
    std::string native;
    return ToNativePath(folder, native) && FreeSpaceNative(native, free_bytes);
}

bool vek_clear_readonly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR)) return true;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool vek_delete(const std::string& path) { return DeleteNative(path); }

bool vek_delete(const std::wstring& path) {
    std::string native;
    return ToNativePath(path, native) && DeleteNative(native);
}

bool vek_move(const std::string& new_path, const std::string& existing_path) {
    return MoveNative(new_path, existing_path);
}

bool vek_move(const std::wstring& new_path, const std::wstring& existing_path) {
    std::string dst, src;
    return ToNativePath(new_path, dst) && ToNativePath(existing_path, src) && MoveNative(dst, src);
}

vek_find* vek_find_open(const std::wstring& folder) {
    std::string native;
    if (!ToNativePath(folder, native) || native.empty()) return nullptr;
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return nullptr;
    vek_find* find = new (std::nothrow) vek_find{dir};
    if (!find) ::closedir(dir);
    return find;
}

namespace {

// d_type is only a hint: links and file systems that leave it unknown are
// asked again, following the link, so a linked folder lists as a folder.
bool EntryIsDirectory(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool vek_find_next(vek_find* find, std::wstring& name, bool& is_directory) {
    if (!find) return false;
    for (;;) {
        const dirent* entry = ::readdir(find->dir);
        if (!entry) return false;
        std::wstring wide = vekm::str_conv(entry->d_name);
        if (wide.empty()) continue;
        name = wide;
        is_directory = EntryIsDirectory(find->dir, entry);
        return true;
    }
}

void vek_find_close(vek_find* find) {
    if (!find) return;
    ::closedir(find->dir);
    delete find;
}
