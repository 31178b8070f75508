// Plays the installed manager at exit in the Windows relaunch test: leaves
// old-manager.started beside itself, starts the relaunch program named by its
// first argument as the updater does (VekProcess, no pipes, -manager_dir with
// its own folder, -relaunch_args -d), stays a moment so that a relaunch
// program that did not wait would be seen to run ahead, then leaves
// old-manager.exited beside itself and ends.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "vek/process/VekProcess.h"

namespace {

bool Touch(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc != 2) return 64;
    const std::wstring relaunch = argv[1];
    ::LocalFree(argv);
    wchar_t self[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::wstring folder(self, n);
    folder = folder.substr(0, folder.find_last_of(L"\\/"));
    if (!Touch(folder + L"\\old-manager.started")) return 1;
    const std::vector<std::wstring> arguments = {relaunch, L"-manager_dir", folder, L"-relaunch_args", L"-d"};
    auto process = VekProcess::GetInstance();
    if (!process || !process->Launch(arguments, false, false, false)) return 2;
    process.reset();
    ::Sleep(2000);
    return Touch(folder + L"\\old-manager.exited") ? 0 : 1;
}
