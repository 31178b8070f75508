// The build for this platform downloads the Windows manager builds (the
// control file's "win32" section names the platform; the program is 64-bit),
// and puts them in place only in a folder of the user's own. The Program
// Files and Windows folders belong to installers; a 32-bit program without
// a manifest may even see its writes there redirected to a per-user copy,
// so a write test alone would say yes where the update would be lost.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "services/Platform.h"

namespace {

const int kManagedFolders[] = {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_WINDOWS};

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c == L'/') c = L'\\';
    }
    while (!text.empty() && text.back() == L'\\') text.pop_back();
    return text;
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buf, nullptr);
    if (n == 0 || n >= MAX_PATH * 4) return std::wstring();
    return std::wstring(buf, n);
}

bool IsUnder(const std::wstring& path, const std::wstring& folder) {
    return !folder.empty() &&
           (path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                               path[folder.size()] == L'\\'));
}

bool IsManaged(const std::wstring& path) {
    for (int id : kManagedFolders) {
        wchar_t buf[MAX_PATH];
        if (SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK) continue;
        if (IsUnder(path, Lower(buf))) return true;
    }
    return false;
}

// A file made and removed at once answers for the user's right to write.
bool CanWriteIn(const std::wstring& folder) {
    std::wstring probe = folder + L"\\korvid-write-test-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

PlatformEnum Platform::GetPlatform() { return PLATFORM_WIN32; }

bool Platform::CanReplaceProgramIn(const std::wstring& folder) {
    const std::wstring full = FullPath(folder);
    if (full.empty() || IsManaged(Lower(full))) return false;
    return CanWriteIn(full);
}
