// Windows half of vek_sync.h: FlushFileBuffers, which needs a handle opened
// for writing.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "vek/files/vek_sync.h"

bool vek_flush_file(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
    // The reparse flag opens a link itself instead of its target, so the attribute check below can
    // see and refuse it. Sharing write access lets the open succeed beside another handle that is
    // writing, if that one shares too.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool plain = ::GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    const bool ok = plain && ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
    return ok;
}

bool vek_flush_folder(const std::wstring& folder) {
    // Tests only the form of the path; the folder is not opened, so true does not show that it
    // exists.
    return !folder.empty() && folder.find(L'\0') == std::wstring::npos;
}
