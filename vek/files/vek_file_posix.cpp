// POSIX file access: every call the library makes to the OS for files and
// folders is in this file.
//
// Share modes: the open modes say that other openers "may read" a file while
// it is open here. POSIX has no share modes, so every open takes an advisory
// lock that keeps the rule among the program's own openers, another running
// copy of it included (see TakeShareLock). Programs that take no such locks
// are not kept out.
#include "vek/files/vek_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <vector>

#include "vek/files/vek_file_names.h"
#include "vek/text/vekm_utf8.h"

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

// A holder keeps a shared lock; an opener that will write first needs the
// file to itself (an exclusive lock, not waited for, so it fails while anyone
// holds the file) and then steps down to shared, so that readers can still
// come. flock locks belong to the open file, not the process, so two opens
// in one program keep each other out as two programs do. A file system that
// has no such locks opens as before.
bool TakeShareLock(int fd, bool writer) {
    constexpr int kReaderRetries = 20;
    if (writer) {
        int r;
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
        if (r != 0) return errno != EWOULDBLOCK;
    }
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        // A writer holds the file for the moment between its two steps.
        if (writer || attempt == kReaderRetries) return false;
        ::usleep(500);
    }
}

// Files are opened non-blocking (see OpenNative); what opened is checked
// and only a regular file goes on, blocking again. Reading a folder opens
// fine here; elsewhere it does not. Pipes, sockets and devices are no files
// either. st receives what the file is.
bool IsRegularFileMadeBlocking(int fd, struct stat& st) {
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

int OpenFlags(open_type mode) {
    switch (mode) {
        case VEK_OPEN_READ: return O_RDONLY;
        case VEK_OPEN_READWRITE: return O_RDWR | O_CREAT;
        // Emptied only once the file is ours (OpenNative), never under a holder.
        case VEK_OPEN_WRITE: return O_WRONLY | O_CREAT;
        // Positioned at the end rather than O_APPEND, so a seek still
        // decides where the next write goes, as on the other platform.
        case VEK_OPEN_APPEND: return O_WRONLY | O_CREAT;
        case VEK_OPEN_CREATE_NEW: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        case VEK_OPEN_READ_NOLINK: return O_RDONLY | O_NOFOLLOW;
        case VEK_OPEN_READWRITE_NOLINK: return O_RDWR | O_NOFOLLOW;
    }
    return -1;
}

// What the open would reach; a link itself for the modes that refuse one.
bool StatForOpen(const std::string& path, open_type mode, struct stat* st) {
    const bool nolink = mode == VEK_OPEN_READ_NOLINK || mode == VEK_OPEN_READWRITE_NOLINK;
    return (nolink ? ::lstat(path.c_str(), st) : ::stat(path.c_str(), st)) == 0;
}

vek_io* OpenNative(const std::string& path, open_type mode) {
    const int flags = OpenFlags(mode);
    if (flags < 0 || path.empty() || HasNul(path)) return nullptr;
    // Devices are refused before they are opened at all: opening one can
    // have effects of its own. The check after opening still decides.
    struct stat st;
    if (mode != VEK_OPEN_CREATE_NEW && StatForOpen(path, mode, &st) && !S_ISREG(st.st_mode)) return nullptr;
    int fd;
    do {
        // Non-blocking only for the open itself: a named pipe in place of a
        // disc image or policy file would otherwise block the caller (the
        // worker thread, and with it shutdown) until some writer appears.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    if (!IsRegularFileMadeBlocking(fd, st)) {
        ::close(fd);
        return nullptr;
    }
    if (mode == VEK_OPEN_APPEND && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return nullptr;
    }
    // An empty file is left alone: on ext4 even truncating it would make its
    // close start writing it out.
    if (!TakeShareLock(fd, mode != VEK_OPEN_READ && mode != VEK_OPEN_READ_NOLINK) ||
        (mode == VEK_OPEN_WRITE && st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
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

bool RmDirNative(const std::string& path) { return !path.empty() && !HasNul(path) && ::rmdir(path.c_str()) == 0; }

bool FreeSpaceNative(const std::string& folder, uint64_t* free_bytes) {
    if (!free_bytes || folder.empty() || HasNul(folder)) return false;
    struct statvfs sv;
    if (::statvfs(folder.c_str(), &sv) != 0) return false;
    // f_bavail leaves out the blocks kept for the superuser.
    *free_bytes = static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize);
    return true;
}

// Deletes files only, as the name promises: unlink refuses folders.
bool DeleteNative(const std::string& path) { return !path.empty() && !HasNul(path) && ::unlink(path.c_str()) == 0; }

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

bool vek_get_freespace(const std::string& folder, uint64_t* free_bytes) { return FreeSpaceNative(folder, free_bytes); }

bool vek_get_freespace(const std::wstring& folder, uint64_t* free_bytes) {
    std::string native;
    return ToNativePath(folder, native) && FreeSpaceNative(native, free_bytes);
}

// statvfs tells of a read-only mount; access() with W_OK answers EROFS for
// one as well, also to root, who passes every permission check.
bool vek_is_read_only_volume(const std::wstring& folder) {
    std::string native;
    if (!ToNativePath(folder, native) || native.empty()) return false;
    struct statvfs sv;
    if (::statvfs(native.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY) != 0) return true;
    return ::access(native.c_str(), W_OK) != 0 && errno == EROFS;
}

bool vek_is_link(const std::wstring& path) {
    std::string native;
    struct stat st {};
    return ToNativePath(path, native) && !native.empty() && ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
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

bool vek_can_replace(const std::wstring& path) {
    std::string native;
    if (!ToNativePath(path, native) || native.empty()) return false;
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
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

// ---- files below a folder that others may have prepared ----------------

struct vek_tree {
    int root;
    // The folder of the latest member stays open: archives come folder by
    // folder, and the walk from the root is then made once per folder.
    std::string cached_path;
    int cached = -1;
};

namespace {

bool IsLinkAt(int dir, const std::string& name) {
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The folder name in dir, made if missing, never reached through a link.
vek_tree_result OpenFolderAt(int dir, const std::string& name, int* folder) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            *folder = fd;
            return VEK_TREE_DONE;
        }
        if (errno != ENOENT || attempt > 0) break;
        if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return VEK_TREE_FAILED;
    }
    return IsLinkAt(dir, name) ? VEK_TREE_LINK : VEK_TREE_FAILED;
}

// The folder made of the first count names; the tree keeps it open.
vek_tree_result WalkFolders(vek_tree* tree, const std::vector<std::string>& names, size_t count, int* folder) {
    std::string key;
    for (size_t i = 0; i < count; ++i) key += names[i] + "/";
    if (count == 0) {
        *folder = tree->root;
        return VEK_TREE_DONE;
    }
    if (tree->cached >= 0 && key == tree->cached_path) {
        *folder = tree->cached;
        return VEK_TREE_DONE;
    }
    int dir = tree->root;
    for (size_t i = 0; i < count; ++i) {
        int next = -1;
        const vek_tree_result r = OpenFolderAt(dir, names[i], &next);
        if (dir != tree->root) ::close(dir);
        if (r != VEK_TREE_DONE) return r;
        dir = next;
    }
    if (tree->cached >= 0) ::close(tree->cached);
    tree->cached = dir;
    tree->cached_path = key;
    *folder = dir;
    return VEK_TREE_DONE;
}

// Through the file itself, opened without following a link, so that the
// change cannot land on whatever a link would point to.
void MakeWritableAt(int dir, const std::string& name) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    ::close(fd);
}

// umask() can only be read by changing it, which would race with other
// threads making files; Linux reports it in the process status.
mode_t ReadUmask() {
    constexpr mode_t kUsual = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kUsual;
    std::string text;
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof(block))) > 0) text.append(block, static_cast<size_t>(got));
    ::close(fd);
    const size_t at = text.find("\nUmask:");
    if (at == std::string::npos) return kUsual;
    mode_t mask = 0;
    for (size_t i = at + 7; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] >= '0' && text[i] <= '7') mask = static_cast<mode_t>(mask * 8 + (text[i] - '0'));
    }
    return mask & 0777;
}

}  // namespace

vek_tree* vek_tree_open(const std::string& folder) {
    if (folder.empty() || HasNul(folder)) return nullptr;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    vek_tree* tree = new (std::nothrow) vek_tree{fd, {}, -1};
    if (!tree) ::close(fd);
    return tree;
}

void vek_tree_close(vek_tree* tree) {
    if (!tree) return;
    if (tree->cached >= 0) ::close(tree->cached);
    ::close(tree->root);
    delete tree;
}

vek_tree_result vek_tree_mkdirs(vek_tree* tree, const std::string& relative) {
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names)) return VEK_TREE_FAILED;
    int folder = -1;
    return WalkFolders(tree, names, names.size(), &folder);
}

vek_tree_result vek_tree_open_file(vek_tree* tree, const std::string& relative, vek_io** io) {
    *io = nullptr;
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names) || names.empty()) return VEK_TREE_FAILED;
    int dir = -1;
    const vek_tree_result walked = WalkFolders(tree, names, names.size() - 1, &dir);
    if (walked != VEK_TREE_DONE) return walked;
    const std::string& name = names.back();
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return VEK_TREE_LINK;
        // Devices and pipes are refused before they are opened at all.
        if (!S_ISREG(st.st_mode)) return VEK_TREE_FAILED;
        if (!(st.st_mode & S_IWUSR)) MakeWritableAt(dir, name);
    } else if (errno != ENOENT) {
        return VEK_TREE_FAILED;
    }
    int fd;
    do {
        fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ELOOP || IsLinkAt(dir, name) ? VEK_TREE_LINK : VEK_TREE_FAILED;
    if (!IsRegularFileMadeBlocking(fd, st) || !TakeShareLock(fd, true)) {
        ::close(fd);
        return VEK_TREE_FAILED;
    }
    *io = new (std::nothrow) vek_io{fd};
    if (!*io) {
        ::close(fd);
        return VEK_TREE_FAILED;
    }
    return VEK_TREE_DONE;
}

bool vek_set_exec_bits(vek_io* io, uint32_t exec_bits) {
    if (!io) return false;
    static const mode_t mask = ReadUmask();
    const mode_t wanted = (0666 | (exec_bits & 0111)) & ~mask;
    struct stat st;
    if (::fstat(io->fd, &st) == 0 && (st.st_mode & 07777) == wanted) return true;
    return ::fchmod(io->fd, wanted) == 0;
}

// ---- moving files inside a folder walked by handles ----------------------

namespace {

// A folder opened by a walk, closed when it goes.
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// The folder of the first count names, opened afresh from the tree's root,
// never through a link; made only when create is set. Not the tree's cached
// folder: a move walks twice, maybe in one tree.
vek_tree_result OpenChain(vek_tree* tree, const std::vector<std::string>& names, size_t count, bool create,
                          HeldFolder& folder) {
    folder.reset(::fcntl(tree->root, F_DUPFD_CLOEXEC, 0));
    if (folder.get() < 0) return VEK_TREE_FAILED;
    for (size_t i = 0; i < count; ++i) {
        int next = -1;
        if (create) {
            const vek_tree_result r = OpenFolderAt(folder.get(), names[i], &next);
            if (r != VEK_TREE_DONE) return r;
        } else {
            next = ::openat(folder.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) return IsLinkAt(folder.get(), names[i]) ? VEK_TREE_LINK : VEK_TREE_FAILED;
        }
        folder.reset(next);
    }
    return VEK_TREE_DONE;
}

vek_tree_kind KindOf(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return VEK_TREE_KIND_LINK;
    if (S_ISREG(st.st_mode)) return VEK_TREE_KIND_FILE;
    if (S_ISDIR(st.st_mode)) return VEK_TREE_KIND_FOLDER;
    return VEK_TREE_KIND_OTHER;
}

// The parent folder of a relative path that names something, and its last name.
vek_tree_result OpenParent(vek_tree* tree, const std::string& relative, HeldFolder& parent, std::string& name) {
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names) || names.empty()) return VEK_TREE_FAILED;
    name = names.back();
    return OpenChain(tree, names, names.size() - 1, false, parent);
}

}  // namespace

vek_tree* vek_tree_open_folder(vek_tree* tree, const std::string& relative, bool create) {
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names)) return nullptr;
    HeldFolder folder;
    if (OpenChain(tree, names, names.size(), create, folder) != VEK_TREE_DONE) return nullptr;
    vek_tree* opened = new (std::nothrow) vek_tree{folder.get(), {}, -1};
    if (opened) folder.release();
    return opened;
}

vek_tree_kind vek_tree_kind_of(vek_tree* tree, const std::string& relative) {
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names)) return VEK_TREE_KIND_OTHER;
    HeldFolder folder;
    folder.reset(::fcntl(tree->root, F_DUPFD_CLOEXEC, 0));
    if (folder.get() < 0) return VEK_TREE_KIND_OTHER;
    if (names.empty()) return VEK_TREE_KIND_FOLDER;
    for (size_t i = 0;; ++i) {
        struct stat st;
        if (::fstatat(folder.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT || errno == ENOTDIR ? VEK_TREE_KIND_NONE : VEK_TREE_KIND_OTHER;
        }
        const vek_tree_kind kind = KindOf(st);
        if (i + 1 == names.size()) return kind;
        if (kind == VEK_TREE_KIND_LINK) return kind;
        if (kind != VEK_TREE_KIND_FOLDER) return VEK_TREE_KIND_NONE;
        const int next = ::openat(folder.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return IsLinkAt(folder.get(), names[i]) ? VEK_TREE_KIND_LINK : VEK_TREE_KIND_OTHER;
        folder.reset(next);
    }
}

bool vek_tree_list(vek_tree* tree, const std::string& relative, std::vector<vek_tree_entry>& entries) {
    entries.clear();
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names)) return false;
    HeldFolder folder;
    if (OpenChain(tree, names, names.size(), false, folder) != VEK_TREE_DONE) return false;
    DIR* dir = ::fdopendir(folder.get());
    if (!dir) return false;
    folder.release();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const vek_tree_kind kind =
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st) : VEK_TREE_KIND_OTHER;
        entries.push_back({name, kind});
    }
    ::closedir(dir);
    return true;
}

vek_tree_result vek_tree_move(vek_tree* to, const std::string& to_relative, vek_tree* from,
                              const std::string& from_relative) {
    HeldFolder target;
    HeldFolder source;
    std::string target_name;
    std::string source_name;
    vek_tree_result r = OpenParent(to, to_relative, target, target_name);
    if (r != VEK_TREE_DONE) return r;
    r = OpenParent(from, from_relative, source, source_name);
    if (r != VEK_TREE_DONE) return r;
    // A folder in place of the destination is never replaced, even an empty one.
    struct stat st;
    if (::fstatat(target.get(), target_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        return VEK_TREE_FAILED;
    }
    return ::renameat(source.get(), source_name.c_str(), target.get(), target_name.c_str()) == 0 ? VEK_TREE_DONE
                                                                                                 : VEK_TREE_FAILED;
}

vek_tree_result vek_tree_delete(vek_tree* tree, const std::string& relative) {
    HeldFolder parent;
    std::string name;
    const vek_tree_result r = OpenParent(tree, relative, parent, name);
    if (r != VEK_TREE_DONE) return r;
    return ::unlinkat(parent.get(), name.c_str(), 0) == 0 ? VEK_TREE_DONE : VEK_TREE_FAILED;
}

vek_tree_result vek_tree_rmdir(vek_tree* tree, const std::string& relative) {
    HeldFolder parent;
    std::string name;
    const vek_tree_result r = OpenParent(tree, relative, parent, name);
    if (r != VEK_TREE_DONE) return r;
    if (IsLinkAt(parent.get(), name)) return VEK_TREE_LINK;
    return ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0 ? VEK_TREE_DONE : VEK_TREE_FAILED;
}

bool vek_tree_flush(vek_tree* tree, const std::string& relative) {
    std::vector<std::string> names;
    if (!tree || !vek_file_names::Split(relative, names)) return false;
    HeldFolder folder;
    if (names.empty()) {
        folder.reset(::fcntl(tree->root, F_DUPFD_CLOEXEC, 0));
    } else {
        if (OpenChain(tree, names, names.size() - 1, false, folder) != VEK_TREE_DONE) return false;
        folder.reset(::openat(folder.get(), names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
    if (folder.get() < 0) return false;
    int r;
    do {
        r = ::fsync(folder.get());
    } while (r != 0 && errno == EINTR);
    return r == 0;
}
