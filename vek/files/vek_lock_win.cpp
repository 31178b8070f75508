// Windows half of vek_lock.h: LockFileEx on a file opened with its reparse
// point itself (a planted link or junction is seen, not followed). The
// system drops the lock when the handle closes, which process exit does.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <new>

#include "vek/files/vek_lock.h"

struct vek_lock {
    HANDLE handle;
};

namespace {

bool IsPlainFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           ::GetFileType(handle) == FILE_TYPE_DISK;
}

}  // namespace

vek_lock_result vek_lock_take(const std::wstring& path, vek_lock** lock) {
    if (!lock) return VEK_LOCK_FAILED;
    *lock = nullptr;
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return VEK_LOCK_FAILED;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? VEK_LOCK_HELD : VEK_LOCK_FAILED;
    }
    if (!IsPlainFile(handle)) {
        ::CloseHandle(handle);
        return VEK_LOCK_FAILED;
    }
    OVERLAPPED whole = {};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const bool held = ::GetLastError() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(handle);
        return held ? VEK_LOCK_HELD : VEK_LOCK_FAILED;
    }
    *lock = new (std::nothrow) vek_lock{handle};
    if (!*lock) {
        ::CloseHandle(handle);
        return VEK_LOCK_FAILED;
    }
    return VEK_LOCK_TAKEN;
}

void vek_lock_release(vek_lock* lock) {
    if (!lock) return;
    ::CloseHandle(lock->handle);
    delete lock;
}
