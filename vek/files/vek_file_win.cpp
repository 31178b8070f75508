// Windows file access: every call the library makes to the OS for files and
// folders is in this file. Everything goes through the wide (UTF-16) API;
// narrow paths are the program's UTF-8 and are converted here, so that no
// file is out of reach for want of a character in the ANSI code page.
//
// Share modes: the open modes say that other openers "may read" a file while
// it is open here, which is what FILE_SHARE_READ says, so the system itself
// keeps the rule, for every program. (A reader then also keeps writers out,
// and a writer keeps readers that do not share writing out.)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <new>
#include <vector>

#include "vek/files/vek_file.h"
#include "vek/files/vek_file_names.h"
#include "vek/files/vek_sync.h"
#include "vek/text/vekm_utf8.h"

struct vek_io {
    HANDLE handle;
};

struct vek_find {
    HANDLE search;
    WIN32_FIND_DATAW first;
    bool first_pending;
};

namespace {

constexpr DWORD kShareRead = FILE_SHARE_READ;
// Folders walked by vek_tree stay open with these share modes: files can be
// made in them, but nobody can rename or remove them (nor swap a link in)
// until the walk lets go.
constexpr DWORD kShareFolderPinned = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A NUL would cut the path short and name another file; a surrogate is no
// character of a wide string in this program (see vekm_utf8.h), and a name
// holding one has no UTF-8 form to report or store it by.
bool IsUsableWidePath(const std::wstring& path) {
    if (path.empty()) return false;
    for (wchar_t c : path) {
        if (c == L'\0' || IsSurrogate(c)) return false;
    }
    return true;
}

// Strict UTF-8: text that does not convert exactly would name another file.
bool ToWidePath(const std::string& narrow, std::wstring& wide) {
    if (narrow.empty() || narrow.find('\0') != std::string::npos) return false;
    wide = vekm::str_conv(narrow);
    return IsUsableWidePath(wide);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The last name of a path, without the folders before it.
std::wstring LastName(const std::wstring& path) {
    size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != L':') --start;
    return path.substr(start);
}

wchar_t Upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// CON, NUL, COM1 and the like name a device in every folder, with any
// extension and trailing blanks or dots: opening one is no file access at
// all (and may have effects of its own), so such names are refused up front.
bool IsDeviceName(const std::wstring& name) {
    std::wstring stem;
    for (wchar_t c : name) {
        if (c == L'.' || c == L' ' || c == L':') break;
        stem.push_back(Upper(c));
    }
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (stem == device) return true;
    }
    // The superscript digits count too: COM\u00B9 is COM1.
    const bool numbered = stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0);
    const wchar_t n = stem.size() == 4 ? stem[3] : L'\0';
    return numbered && ((n >= L'0' && n <= L'9') || n == 0xB9 || n == 0xB2 || n == 0xB3);
}

// The device namespace (\\.\PhysicalDrive0, \\.\pipe\x) is never a file.
bool IsDevicePath(const std::wstring& path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == L'.' && IsSeparator(path[3])) {
        return true;
    }
    return IsDeviceName(LastName(path));
}

struct OpenSpec {
    DWORD access;
    DWORD disposition;
    DWORD flags;
};

// FILE_READ_ATTRIBUTES: the size is read after every open, also of a file
// opened for writing only.
bool SpecFor(open_type mode, OpenSpec* spec) {
    switch (mode) {
        case VEK_OPEN_READ: *spec = {GENERIC_READ, OPEN_EXISTING, 0}; return true;
        case VEK_OPEN_READWRITE: *spec = {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0}; return true;
        // Opened, then emptied (OpenNative) rather than CREATE_ALWAYS, which
        // refuses an existing hidden or system file.
        case VEK_OPEN_WRITE: *spec = {GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, 0}; return true;
        // Positioned at the end rather than FILE_APPEND_DATA only, so a seek
        // still decides where the next write goes, as on the other platform.
        case VEK_OPEN_APPEND: *spec = {GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, 0}; return true;
        // CREATE_NEW fails on any existing name, a link included, and the
        // reparse flag keeps even a dangling link from being followed.
        case VEK_OPEN_CREATE_NEW:
            *spec = {GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT};
            return true;
        // The reparse point itself opens, and IsRegularFile refuses it.
        case VEK_OPEN_READ_NOLINK: *spec = {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT}; return true;
        case VEK_OPEN_READWRITE_NOLINK:
            *spec = {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT};
            return true;
    }
    return false;
}

// Only a file on a disk goes on: a folder, a console, a pipe or a printer
// port read as a small file is no file at all.
bool IsRegularFile(HANDLE h) {
    if (::GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) return false;
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool SeekNative(HANDLE h, int64_t offset, DWORD method, uint64_t* position) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER now;
    if (!::SetFilePointerEx(h, distance, &now, method)) return false;
    if (position) *position = static_cast<uint64_t>(now.QuadPart);
    return true;
}

bool SizeNative(HANDLE h, uint64_t* size) {
    LARGE_INTEGER s;
    if (!::GetFileSizeEx(h, &s) || s.QuadPart < 0) return false;
    *size = static_cast<uint64_t>(s.QuadPart);
    return true;
}

vek_io* OpenNative(const std::wstring& path, open_type mode) {
    OpenSpec spec;
    if (!SpecFor(mode, &spec) || IsDevicePath(path)) return nullptr;
    HANDLE h = ::CreateFileW(path.c_str(), spec.access, kShareRead, nullptr, spec.disposition,
                             FILE_ATTRIBUTE_NORMAL | spec.flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    uint64_t size = 0;
    bool ok = IsRegularFile(h) && SizeNative(h, &size);
    if (ok && mode == VEK_OPEN_APPEND) ok = SeekNative(h, 0, FILE_END, nullptr);
    // An empty file is left alone, as on the other platform.
    if (ok && mode == VEK_OPEN_WRITE && size > 0) ok = SeekNative(h, 0, FILE_BEGIN, nullptr) && ::SetEndOfFile(h);
    vek_io* io = ok ? new (std::nothrow) vek_io{h} : nullptr;
    if (!io) ::CloseHandle(h);
    return io;
}

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MkDirNative(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    return ::GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path);
}

bool FreeSpaceNative(std::wstring folder, uint64_t* free_bytes) {
    // The volume of a path that is no folder would still answer; the other
    // platform fails there, and a caller asking about a missing folder is
    // better told so.
    if (!free_bytes || !IsFolder(folder)) return false;
    if (!IsSeparator(folder.back())) folder.push_back(L'\\');
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
    *free_bytes = available.QuadPart;
    return true;
}

bool MoveNative(const std::wstring& new_path, const std::wstring& existing_path) {
    // Replacing, as the other platform's rename does: a file is saved by
    // moving a finished copy over it. Write-through, so that the rename has
    // reached the device when this returns.
    return ::MoveFileExW(existing_path.c_str(), new_path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != 0;
}

// A drive letter whose drive holds no medium (an empty card reader) would
// otherwise stop the caller with a system dialog asking for a disk.
class QuietCriticalErrors {
public:
    QuietCriticalErrors() { ok_ = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_) != 0; }
    ~QuietCriticalErrors() {
        if (ok_) ::SetThreadErrorMode(old_, nullptr);
    }
    QuietCriticalErrors(const QuietCriticalErrors&) = delete;
    QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;

private:
    DWORD old_ = 0;
    bool ok_ = false;
};

}  // namespace

vek_io* vek_open(const std::string& path, open_type mode) {
    std::wstring wide;
    return ToWidePath(path, wide) ? vek_open(wide, mode) : nullptr;
}

vek_io* vek_open(const std::wstring& path, open_type mode) {
    return IsUsableWidePath(path) ? OpenNative(path, mode) : nullptr;
}

bool vek_read(void* buffer, uint32_t count, uint32_t* count_read, vek_io* io) {
    if (count_read) *count_read = 0;
    if (!io || (!buffer && count)) return false;
    DWORD got = 0;
    if (!::ReadFile(io->handle, buffer, count, &got, nullptr)) return false;
    if (count_read) *count_read = got;
    return true;
}

bool vek_write(const void* buffer, uint32_t count, uint32_t* count_written, vek_io* io) {
    if (count_written) *count_written = 0;
    if (!io || (!buffer && count)) return false;
    DWORD put = 0;
    if (!::WriteFile(io->handle, buffer, count, &put, nullptr)) return false;
    if (count_written) *count_written = put;
    return true;
}

bool vek_seek(int64_t offset, seek_type origin, vek_io* io) {
    if (!io) return false;
    DWORD method;
    switch (origin) {
        case VEK_SEEK_START: method = FILE_BEGIN; break;
        case VEK_SEEK_CURRENT: method = FILE_CURRENT; break;
        case VEK_SEEK_END: method = FILE_END; break;
        default: return false;
    }
    // A position before the start is refused by the system itself.
    return SeekNative(io->handle, offset, method, nullptr);
}

bool vek_tell(uint64_t* position, vek_io* io) {
    return io && position && SeekNative(io->handle, 0, FILE_CURRENT, position);
}

bool vek_get_size(uint64_t* size, vek_io* io) { return io && size && SizeNative(io->handle, size); }

bool vek_flush(vek_io* io) { return io && ::FlushFileBuffers(io->handle) != 0; }

bool vek_truncate(uint64_t length, vek_io* io) {
    if (!io) return false;
    bool ok = length <= static_cast<uint64_t>(INT64_MAX) &&
              SeekNative(io->handle, static_cast<int64_t>(length), FILE_BEGIN, nullptr) && ::SetEndOfFile(io->handle);
    const bool rewound = SeekNative(io->handle, 0, FILE_BEGIN, nullptr);
    return ok && rewound;
}

void vek_close(vek_io* io) {
    if (!io) return;
    ::CloseHandle(io->handle);
    delete io;
}

int64_t vek_get_time_last_modified(vek_io* io) {
    if (!io) return -1;
    FILETIME written;
    if (!::GetFileTime(io->handle, nullptr, nullptr, &written)) return -1;
    const uint64_t ticks = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    if (ticks > static_cast<uint64_t>(INT64_MAX)) return -1;
    return static_cast<int64_t>(ticks);
}

bool vek_mkdir(const std::string& path) {
    std::wstring wide;
    return ToWidePath(path, wide) && MkDirNative(wide);
}

bool vek_mkdir(const std::wstring& path) { return IsUsableWidePath(path) && MkDirNative(path); }

bool vek_rmdir(const std::string& path) {
    std::wstring wide;
    return ToWidePath(path, wide) && ::RemoveDirectoryW(wide.c_str());
}

bool vek_rmdir(const std::wstring& path) { return IsUsableWidePath(path) && ::RemoveDirectoryW(path.c_str()); }

// Not bound to a fixed buffer: a cut-off path must not pass for the current
// folder.
bool vek_get_curdir(std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return false;
        if (n < buffer.size()) {
            path.assign(buffer.data(), n);
            return true;
        }
        buffer.resize(n + 1);
    }
}

bool vek_get_freespace(const std::string& folder, uint64_t* free_bytes) {
    std::wstring wide;
    return ToWidePath(folder, wide) && FreeSpaceNative(wide, free_bytes);
}

bool vek_get_freespace(const std::wstring& folder, uint64_t* free_bytes) {
    return IsUsableWidePath(folder) && FreeSpaceNative(folder, free_bytes);
}

// The volume's own flag: set for write-protected media and read-only
// volumes alike.
bool vek_is_read_only_volume(const std::wstring& folder) {
    if (!IsUsableWidePath(folder)) return false;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(folder.c_str(), volume, MAX_PATH)) return false;
    DWORD flags = 0;
    if (!::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return (flags & FILE_READ_ONLY_VOLUME) != 0;
}

// Every reparse point counts: symbolic links, junctions and mount points all
// lead somewhere else.
bool vek_is_link(const std::wstring& path) {
    if (!IsUsableWidePath(path)) return false;
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// DeleteFileW refuses folders, as the name promises; a link is removed
// itself, never what it points to.
bool vek_delete(const std::string& path) {
    std::wstring wide;
    return ToWidePath(path, wide) && ::DeleteFileW(wide.c_str());
}

bool vek_delete(const std::wstring& path) { return IsUsableWidePath(path) && ::DeleteFileW(path.c_str()); }

bool vek_move(const std::string& new_path, const std::string& existing_path) {
    std::wstring dst, src;
    return ToWidePath(new_path, dst) && ToWidePath(existing_path, src) && MoveNative(dst, src);
}

bool vek_move(const std::wstring& new_path, const std::wstring& existing_path) {
    return IsUsableWidePath(new_path) && IsUsableWidePath(existing_path) && MoveNative(new_path, existing_path);
}

bool vek_can_replace(const std::wstring& path) {
    if (!IsUsableWidePath(path)) return false;
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

vek_find* vek_find_open(const std::wstring& folder) {
    if (!IsUsableWidePath(folder)) return nullptr;
    // "\*.*" is added whatever the folder ends in; a doubled backslash is
    // accepted by the system.
    const std::wstring pattern = folder + L"\\*.*";
    vek_find* find = new (std::nothrow) vek_find{};
    if (!find) return nullptr;
    {
        QuietCriticalErrors quiet;
        find->search = ::FindFirstFileW(pattern.c_str(), &find->first);
    }
    if (find->search == INVALID_HANDLE_VALUE) {
        delete find;
        return nullptr;
    }
    find->first_pending = true;
    return find;
}

bool vek_find_next(vek_find* find, std::wstring& name, bool& is_directory) {
    if (!find) return false;
    for (;;) {
        WIN32_FIND_DATAW data;
        if (find->first_pending) {
            data = find->first;
            find->first_pending = false;
        } else if (!::FindNextFileW(find->search, &data)) {
            return false;
        }
        // The entry's own attributes: a link to a folder is a folder.
        std::wstring entry(data.cFileName);
        if (!IsUsableWidePath(entry)) continue;
        name = entry;
        is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return true;
    }
}

void vek_find_close(vek_find* find) {
    if (!find) return;
    ::FindClose(find->search);
    delete find;
}

// ---- files below a folder that others may have prepared ----------------
//
// The system has no openat, so the walk goes by full paths, but every folder
// on the way is opened without following a link, checked through its handle
// and kept open so that it cannot be renamed, removed or replaced (by a link,
// say) until the tree lets go of it. A path built from those folders then
// names exactly what was checked.

struct vek_tree {
    std::wstring root;
    HANDLE root_handle;
    // The folders of the latest member stay open: archives come folder by
    // folder, and the walk is then made once per folder.
    std::string cached_key;
    std::wstring cached_path;
    std::vector<HANDLE> cached_chain;
    // For a tree opened below another (vek_tree_open_folder): the folders
    // above its root, pinned for as long as it is open.
    std::vector<HANDLE> pinned_parents;
};

namespace {

void CloseAll(std::vector<HANDLE>& handles) {
    for (HANDLE h : handles) ::CloseHandle(h);
    handles.clear();
}

// What no name below the target may be: anything the system would read as
// a separator, a stream, a wildcard or a device, or would silently shorten
// (trailing dots and blanks are dropped and the name would be another).
bool IsPlainName(const std::wstring& name) {
    if (name.empty() || !IsUsableWidePath(name) || IsDeviceName(name)) return false;
    for (wchar_t c : name) {
        if (c < 0x20) return false;
        switch (c) {
            case L'<':
            case L'>':
            case L':':
            case L'"':
            case L'/':
            case L'\\':
            case L'|':
            case L'?':
            case L'*': return false;
            default: break;
        }
    }
    return name.back() != L'.' && name.back() != L' ';
}

// The names of the relative path (vek_file_names::Split), each one the
// system would take as it stands.
bool SplitNames(const std::string& relative, std::vector<std::wstring>& names) {
    std::vector<std::string> narrow;
    if (!vek_file_names::Split(relative, narrow)) return false;
    for (const std::string& name : narrow) {
        const std::wstring wide = vekm::str_conv(name);
        if (!IsPlainName(wide)) return false;
        names.push_back(wide);
    }
    return true;
}

bool HandleAttributes(HANDLE h, DWORD* attributes) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) return false;
    *attributes = info.dwFileAttributes;
    return true;
}

bool IsLinkAt(const std::wstring& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// FILE_LIST_DIRECTORY, not just attributes: only a handle with data access
// takes part in the share check that keeps the folder from being renamed.
HANDLE OpenFolderHandle(const std::wstring& path, bool follow_link) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareFolderPinned,
                         nullptr, OPEN_EXISTING, flags, nullptr);
}

// The folder path, made if missing, never reached through a link.
vek_tree_result OpenFolderAt(const std::wstring& path, HANDLE* folder) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE h = OpenFolderHandle(path, false);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD attributes = 0;
            const bool read = HandleAttributes(h, &attributes);
            if (read && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                *folder = h;
                return VEK_TREE_DONE;
            }
            ::CloseHandle(h);
            return read && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? VEK_TREE_LINK : VEK_TREE_FAILED;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || attempt > 0) break;
        if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return VEK_TREE_FAILED;
        }
    }
    return IsLinkAt(path) ? VEK_TREE_LINK : VEK_TREE_FAILED;
}

// The folder made of the first count names; the tree keeps it open.
vek_tree_result WalkFolders(vek_tree* tree, const std::vector<std::wstring>& names, size_t count,
                            std::wstring* folder) {
    std::string key;
    for (size_t i = 0; i < count; ++i) key += vekm::str_conv(names[i]) + "/";
    if (count == 0) {
        *folder = tree->root;
        return VEK_TREE_DONE;
    }
    if (!tree->cached_chain.empty() && key == tree->cached_key) {
        *folder = tree->cached_path;
        return VEK_TREE_DONE;
    }
    std::vector<HANDLE> chain;
    std::wstring path = tree->root;
    for (size_t i = 0; i < count; ++i) {
        if (!IsSeparator(path.back())) path.push_back(L'\\');
        path += names[i];
        HANDLE next = INVALID_HANDLE_VALUE;
        const vek_tree_result r = OpenFolderAt(path, &next);
        if (r != VEK_TREE_DONE) {
            CloseAll(chain);
            return r;
        }
        chain.push_back(next);
    }
    CloseAll(tree->cached_chain);
    tree->cached_chain = std::move(chain);
    tree->cached_key = key;
    tree->cached_path = path;
    *folder = path;
    return VEK_TREE_DONE;
}

// Through the file itself, opened without following a link, so that the
// change cannot land on whatever a link would point to.
void MakeWritable(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    FILE_BASIC_INFO basic;
    const DWORD kNotAFile = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & kNotAFile) == 0 && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // Zero leaves the times as they are.
        basic.CreationTime.QuadPart = 0;
        basic.LastAccessTime.QuadPart = 0;
        basic.LastWriteTime.QuadPart = 0;
        basic.ChangeTime.QuadPart = 0;
        ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    ::CloseHandle(h);
}

}  // namespace

vek_tree* vek_tree_open(const std::string& folder) {
    std::wstring wide;
    if (!ToWidePath(folder, wide)) return nullptr;
    // Links in the folder's own path are followed, since the caller chose it.
    HANDLE h = OpenFolderHandle(wide, true);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    DWORD attributes = 0;
    vek_tree* tree = nullptr;
    if (HandleAttributes(h, &attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        tree = new (std::nothrow) vek_tree{wide, h, {}, {}, {}, {}};
    }
    if (!tree) ::CloseHandle(h);
    return tree;
}

void vek_tree_close(vek_tree* tree) {
    if (!tree) return;
    CloseAll(tree->cached_chain);
    CloseAll(tree->pinned_parents);
    ::CloseHandle(tree->root_handle);
    delete tree;
}

vek_tree_result vek_tree_mkdirs(vek_tree* tree, const std::string& relative) {
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names)) return VEK_TREE_FAILED;
    std::wstring folder;
    return WalkFolders(tree, names, names.size(), &folder);
}

vek_tree_result vek_tree_open_file(vek_tree* tree, const std::string& relative, vek_io** io) {
    *io = nullptr;
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names) || names.empty()) return VEK_TREE_FAILED;
    std::wstring folder;
    const vek_tree_result walked = WalkFolders(tree, names, names.size() - 1, &folder);
    if (walked != VEK_TREE_DONE) return walked;
    std::wstring path = folder;
    if (!IsSeparator(path.back())) path.push_back(L'\\');
    path += names.back();

    const DWORD attributes = Attributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return VEK_TREE_LINK;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return VEK_TREE_FAILED;
        if (attributes & FILE_ATTRIBUTE_READONLY) MakeWritable(path);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return VEK_TREE_FAILED;
    }
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareRead, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return IsLinkAt(path) ? VEK_TREE_LINK : VEK_TREE_FAILED;
    // Checked again through the handle: the entry may have changed since.
    DWORD opened = 0;
    if (HandleAttributes(h, &opened) && (opened & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ::CloseHandle(h);
        return VEK_TREE_LINK;
    }
    if (!IsRegularFile(h)) {
        ::CloseHandle(h);
        return VEK_TREE_FAILED;
    }
    *io = new (std::nothrow) vek_io{h};
    if (!*io) {
        ::CloseHandle(h);
        return VEK_TREE_FAILED;
    }
    return VEK_TREE_DONE;
}

// The system keeps no executable bits: every file may be run.
bool vek_set_exec_bits(vek_io* io, uint32_t) { return io != nullptr; }

// ---- moving files inside a folder walked by handles ----------------------
//
// The system's calls here take paths, so the folders on the way are held
// open with a share mode that forbids renaming or removing them while the
// call runs (kShareFolderPinned): nothing can swap a link in underneath.

namespace {

// A walk's folders, held open while the caller works below them.
struct PinnedChain {
    std::vector<HANDLE> handles;
    std::wstring path;
    PinnedChain() = default;
    PinnedChain(const PinnedChain&) = delete;
    PinnedChain& operator=(const PinnedChain&) = delete;
    ~PinnedChain() { CloseAll(handles); }
};

std::wstring JoinWide(std::wstring path, const std::wstring& name) {
    if (!path.empty() && !IsSeparator(path.back())) path.push_back(L'\\');
    return path + name;
}

// An existing folder, not a link, opened and pinned; VEK_TREE_LINK for a link.
vek_tree_result PinExistingFolder(const std::wstring& path, HANDLE* folder) {
    HANDLE h = OpenFolderHandle(path, false);
    if (h == INVALID_HANDLE_VALUE) return IsLinkAt(path) ? VEK_TREE_LINK : VEK_TREE_FAILED;
    DWORD attributes = 0;
    const bool read = HandleAttributes(h, &attributes);
    if (read && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *folder = h;
        return VEK_TREE_DONE;
    }
    ::CloseHandle(h);
    return read && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? VEK_TREE_LINK : VEK_TREE_FAILED;
}

vek_tree_result PinChain(vek_tree* tree, const std::vector<std::wstring>& names, size_t count, bool create,
                         PinnedChain& chain) {
    chain.path = tree->root;
    for (size_t i = 0; i < count; ++i) {
        chain.path = JoinWide(chain.path, names[i]);
        HANDLE next = INVALID_HANDLE_VALUE;
        const vek_tree_result r = create ? OpenFolderAt(chain.path, &next) : PinExistingFolder(chain.path, &next);
        if (r != VEK_TREE_DONE) return r;
        chain.handles.push_back(next);
    }
    return VEK_TREE_DONE;
}

vek_tree_kind KindFromAttributes(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return VEK_TREE_KIND_LINK;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return VEK_TREE_KIND_FOLDER;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return VEK_TREE_KIND_OTHER;
    return VEK_TREE_KIND_FILE;
}

vek_tree_kind KindAt(const std::wstring& path) {
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? VEK_TREE_KIND_NONE
                                                                              : VEK_TREE_KIND_OTHER;
    }
    return KindFromAttributes(attributes);
}

// The parent folder of a relative path that names something, pinned, and
// the full path of the thing.
vek_tree_result PinParent(vek_tree* tree, const std::string& relative, PinnedChain& chain, std::wstring& path) {
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names) || names.empty()) return VEK_TREE_FAILED;
    const vek_tree_result r = PinChain(tree, names, names.size() - 1, false, chain);
    path = JoinWide(chain.path, names.back());
    return r;
}

}  // namespace

vek_tree* vek_tree_open_folder(vek_tree* tree, const std::string& relative, bool create) {
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names)) return nullptr;
    PinnedChain chain;
    if (names.empty()) {
        HANDLE h = INVALID_HANDLE_VALUE;
        if (PinExistingFolder(tree->root, &h) != VEK_TREE_DONE) return nullptr;
        chain.handles.push_back(h);
        chain.path = tree->root;
    } else if (PinChain(tree, names, names.size(), create, chain) != VEK_TREE_DONE) {
        return nullptr;
    }
    vek_tree* opened = new (std::nothrow) vek_tree{chain.path, chain.handles.back(), {}, {}, {}, {}};
    if (!opened) return nullptr;
    chain.handles.pop_back();
    opened->pinned_parents = std::move(chain.handles);
    chain.handles.clear();
    return opened;
}

vek_tree_kind vek_tree_kind_of(vek_tree* tree, const std::string& relative) {
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names)) return VEK_TREE_KIND_OTHER;
    if (names.empty()) return VEK_TREE_KIND_FOLDER;
    PinnedChain chain;
    chain.path = tree->root;
    for (size_t i = 0;; ++i) {
        chain.path = JoinWide(chain.path, names[i]);
        const vek_tree_kind kind = KindAt(chain.path);
        if (i + 1 == names.size() || kind == VEK_TREE_KIND_LINK) return kind;
        if (kind != VEK_TREE_KIND_FOLDER) return kind == VEK_TREE_KIND_OTHER ? kind : VEK_TREE_KIND_NONE;
        HANDLE next = INVALID_HANDLE_VALUE;
        const vek_tree_result r = PinExistingFolder(chain.path, &next);
        if (r != VEK_TREE_DONE) return r == VEK_TREE_LINK ? VEK_TREE_KIND_LINK : VEK_TREE_KIND_OTHER;
        chain.handles.push_back(next);
    }
}

bool vek_tree_list(vek_tree* tree, const std::string& relative, std::vector<vek_tree_entry>& entries) {
    entries.clear();
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names)) return false;
    PinnedChain chain;
    if (PinChain(tree, names, names.size(), false, chain) != VEK_TREE_DONE) return false;
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileExW(JoinWide(chain.path, L"*").c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L".." || !IsUsableWidePath(name)) continue;
        entries.push_back({vekm::str_conv(name), KindFromAttributes(data.dwFileAttributes)});
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return true;
}

vek_tree_result vek_tree_move(vek_tree* to, const std::string& to_relative, vek_tree* from,
                              const std::string& from_relative) {
    PinnedChain target_chain;
    PinnedChain source_chain;
    std::wstring target;
    std::wstring source;
    vek_tree_result r = PinParent(to, to_relative, target_chain, target);
    if (r != VEK_TREE_DONE) return r;
    r = PinParent(from, from_relative, source_chain, source);
    if (r != VEK_TREE_DONE) return r;
    if (KindAt(target) == VEK_TREE_KIND_FOLDER) return VEK_TREE_FAILED;
    // A link at the destination is replaced itself: MoveFileEx does not
    // follow the destination's name.
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? VEK_TREE_DONE : VEK_TREE_FAILED;
}

vek_tree_result vek_tree_delete(vek_tree* tree, const std::string& relative) {
    PinnedChain chain;
    std::wstring path;
    const vek_tree_result r = PinParent(tree, relative, chain, path);
    if (r != VEK_TREE_DONE) return r;
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return VEK_TREE_FAILED;
    // A link to a folder (or a junction) is removed as a folder; only the
    // link goes, never what it points to.
    const bool folder_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const bool removed = folder_link ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
    return removed ? VEK_TREE_DONE : VEK_TREE_FAILED;
}

vek_tree_result vek_tree_rmdir(vek_tree* tree, const std::string& relative) {
    PinnedChain chain;
    std::wstring path;
    const vek_tree_result r = PinParent(tree, relative, chain, path);
    if (r != VEK_TREE_DONE) return r;
    if (IsLinkAt(path)) return VEK_TREE_LINK;
    return ::RemoveDirectoryW(path.c_str()) ? VEK_TREE_DONE : VEK_TREE_FAILED;
}

bool vek_tree_flush(vek_tree* tree, const std::string& relative) {
    std::vector<std::wstring> names;
    if (!tree || !SplitNames(relative, names)) return false;
    if (names.empty()) return vek_flush_folder(tree->root);
    PinnedChain chain;
    if (PinChain(tree, names, names.size() - 1, false, chain) != VEK_TREE_DONE) return false;
    const std::wstring path = JoinWide(chain.path, names.back());
    return KindAt(path) == VEK_TREE_KIND_FOLDER ? vek_flush_folder(path) : vek_flush_file(path);
}
