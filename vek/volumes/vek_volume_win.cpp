// Windows half of vek_volume.h: volume path names and the volume's own
// handle.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwctype>
#include <vector>

#include "vek/volumes/vek_volume.h"

namespace {

// Takes copies, so that trailing slashes of both kinds can be trimmed: "E:\" and "e:/" both come
// down to the drive and match without regard to case.
bool SameFolder(std::wstring a, std::wstring b) {
    while (!a.empty() && (a.back() == L'\\' || a.back() == L'/')) a.pop_back();
    while (!b.empty() && (b.back() == L'\\' || b.back() == L'/')) b.pop_back();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const wchar_t x = a[i] == L'/' ? L'\\' : a[i];
        const wchar_t y = b[i] == L'/' ? L'\\' : b[i];
        if (std::towupper(static_cast<wint_t>(x)) != std::towupper(static_cast<wint_t>(y))) return false;
    }
    return true;
}

bool Usable(const std::wstring& path) { return !path.empty() && path.find(L'\0') == std::wstring::npos; }

}  // namespace

bool vek_is_volume_root(const std::wstring& folder) {
    if (!Usable(folder)) return false;
    std::vector<wchar_t> volume(MAX_PATH + 1);
    if (!::GetVolumePathNameW(folder.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
    // The system answers with the mount point that holds the folder. For "E:\photos" that is
    // "E:\", which differs, so only the root itself passes.
    if (!SameFolder(volume.data(), folder)) return false;
    // The system's own disk and the network's shares are nothing to eject.
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // A length of 0 is a failure and one above MAX_PATH is the size needed, so the buffer is read
    // only between them. Two characters are the drive: "C:\Windows" and "C:\" both give "C:".
    if (length >= 2 && length <= MAX_PATH && SameFolder(std::wstring(windows, 2), std::wstring(volume.data(), 2))) {
        return false;
    }
    const UINT type = ::GetDriveTypeW(volume.data());
    return type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_CDROM;
}

bool vek_flush_volume(const std::wstring& folder) {
    // A share such as "\\server\share" has no colon in second place and is refused.
    if (!Usable(folder) || folder.size() < 2 || folder[1] != L':') return false;
    // "E:\photos" gives "\\.\E:"; with a backslash after it, the name would mean the root folder
    // instead of the volume.
    const std::wstring device = L"\\\\.\\" + folder.substr(0, 2);
    HANDLE handle = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // On a volume's handle this flushes every open file of the volume, and it needs the write
    // access asked for above.
    const bool ok = ::FlushFileBuffers(handle) != 0;
    ::CloseHandle(handle);
    return ok;
}
