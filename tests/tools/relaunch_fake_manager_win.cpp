// Stands in for korvid-manager.exe in the Windows relaunch test: writes the
// arguments it was started with, as the system split them, one a line in
// UTF-8, to started.args beside itself, and ends. Where the old manager of
// the test (relaunch_old_manager_win.cpp) ran before it, started.args begins
// with a line saying whether that one had already ended: "after" or "before".
#include "Utf8Args_win.h"

#include <string>
#include <vector>

int main() {
    std::vector<std::string> args;
    if (!Utf8Args(&args)) return 1;
    wchar_t self[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::wstring folder(self, n);
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    std::string lines;
    if (::GetFileAttributesW((folder + L"old-manager.started").c_str()) != INVALID_FILE_ATTRIBUTES) {
        const bool ended = ::GetFileAttributesW((folder + L"old-manager.exited").c_str()) != INVALID_FILE_ATTRIBUTES;
        lines += ended ? "after\n" : "before\n";
    }
    for (size_t i = 1; i < args.size(); ++i) lines += args[i] + "\n";
    const std::wstring path = folder + L"started.args";
    HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD put = 0;
    const bool ok = ::WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &put, nullptr) != 0;
    ::CloseHandle(out);
    return ok ? 0 : 1;
}
