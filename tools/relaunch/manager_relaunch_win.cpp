// The relaunch program of a manager update on Windows. The manager starts it
// from the extracted update folder as it exits:
//
//   manager_vistaster.exe -manager_dir DIR [-relaunch_args ARG...]
//
// It waits for the manager to end, puts every file of the update folder over
// the installed one in DIR and starts DIR\korvid-manager.exe again with
// ARG.... Each file is first written beside its target and only renamed over
// it once every file has been written, so a failure leaves the old program
// whole. A folder the user cannot write (an install under Program Files) is
// left alone: such an install is updated by running the new installer.
//
// The program carries a manifest that asks for no elevation (asInvoker):
// without one, a 32-bit program's writes into Program Files would silently
// land in the user's VirtualStore and the install would look updated while
// the old program went on running.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const wchar_t kProgramName[] = L"korvid-manager.exe";
const wchar_t kSelfName[] = L"manager_vistaster.exe";
const wchar_t kTempSuffix[] = L".korvid-update";
const wchar_t kTitle[] = L"Korvid Manager update";
constexpr DWORD kWaitForManagerMs = 60000;
// A program that has just ended may still be mapped for a moment, and a
// virus scanner may be reading a file just written: a rename refused for
// such a reason is tried again for this long.
constexpr DWORD kRenameRetryMs = 10000;
constexpr DWORD kRenameRetryStepMs = 100;

struct Args {
    std::wstring managerDir;
    std::vector<std::wstring> relaunchArgs;
};

struct Staged {
    std::wstring temp;
    std::wstring target;
};

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Always on the error stream when there is one (tests read it), and in a
// message box for the user, who has no console to look at.
void Tell(const std::wstring& text) {
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        const std::string line = Utf8(text) + "\n";
        DWORD put = 0;
        ::WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
    }
    ::MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

std::wstring SystemText(DWORD code) {
    wchar_t text[512] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 512,
                               nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    if (n == 0) return L"error " + std::to_wstring(code);
    return std::wstring(text, n);
}

bool ParseArgs(const std::vector<std::wstring>& argv, Args* out) {
    size_t i = 1;
    if (i + 1 < argv.size() && argv[i] == L"-manager_dir") {
        out->managerDir = argv[i + 1];
        i += 2;
    }
    if (out->managerDir.empty()) return false;
    if (i < argv.size()) {
        if (argv[i] != L"-relaunch_args") return false;
        for (++i; i < argv.size(); ++i) out->relaunchArgs.push_back(argv[i]);
    }
    return true;
}

std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> out;
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return out;
    for (int i = 0; i < argc; ++i) out.push_back(argv[i]);
    ::LocalFree(argv);
    return out;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + L"\\" + name;
}

std::wstring FullPath(const std::wstring& path) {
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    n = ::GetFullPathNameW(path.c_str(), n, &out[0], nullptr);
    out.resize(n);
    return out;
}

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring OwnPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.resize(buffer.size() * 2);
    }
}

// File names on this system compare without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

DWORD ParentProcessId() {
    const DWORD self = ::GetCurrentProcessId();
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return parent;
}

uint64_t CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring ImagePath(HANDLE process) {
    std::wstring buffer(32768, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!::QueryFullProcessImageNameW(process, 0, &buffer[0], &size)) return std::wstring();
    buffer.resize(size);
    return buffer;
}

// The manager starts us and then ends. Only a parent that is the installed
// manager is waited for, so that running this program by hand never waits
// on the shell; a process id is reused once its process is gone, so the
// parent must also be older than we are.
void WaitForManager(const std::wstring& managerDir) {
    const DWORD parentId = ParentProcessId();
    if (parentId == 0) return;
    HANDLE parent = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId);
    if (!parent) return;
    const std::wstring installed = FullPath(Join(managerDir, kProgramName));
    const bool isManager =
        SameName(FullPath(ImagePath(parent)), installed) && CreationTime(parent) <= CreationTime(::GetCurrentProcess());
    if (isManager) ::WaitForSingleObject(parent, kWaitForManagerMs);
    ::CloseHandle(parent);
}

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A new file can be made in the folder and the installed program may be
// replaced. A program still held by someone (the sharing check fails) is
// writable all the same: the renames below wait for it.
bool IsUserLocalInstall(const std::wstring& managerDir) {
    const std::wstring program = Join(managerDir, kProgramName);
    const DWORD attributes = Attributes(program);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const std::wstring probe = Join(managerDir, L".korvid-update-probe-" + std::to_wstring(::GetCurrentProcessId()));
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    h = ::CreateFileW(program.c_str(), DELETE | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(h);
    return true;
}

bool ListFiles(const std::wstring& root, const std::wstring& rel, std::vector<std::wstring>* out) {
    const std::wstring folder = rel.empty() ? root : Join(root, rel);
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(Join(folder, L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        // Links and junctions have no place in an update: skipped.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        const std::wstring relName = rel.empty() ? name : rel + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!ListFiles(root, relName, out)) {
                ok = false;
                break;
            }
        } else if (!SameName(relName, kSelfName)) {
            out->push_back(relName);
        }
    } while (::FindNextFileW(find, &entry));
    if (ok && ::GetLastError() != ERROR_NO_MORE_FILES) ok = false;
    ::FindClose(find);
    return ok;
}

// Every folder on the way to rel below base, made where missing; one that a
// link or junction stands for is refused, as it could lead anywhere.
bool MakeFolders(const std::wstring& base, const std::wstring& rel) {
    size_t pos = 0;
    while ((pos = rel.find(L'\\', pos)) != std::wstring::npos) {
        const std::wstring folder = Join(base, rel.substr(0, pos));
        const DWORD attributes = Attributes(folder);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!IsPlainFolder(attributes)) return false;
        } else if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
            return false;
        }
        ++pos;
    }
    return true;
}

// Written new (never through an entry that is already there: a link planted
// at the temporary name is removed itself, and CREATE_NEW with the reparse
// flag refuses anything that is still there).
bool CopyBeside(const std::wstring& from, const std::wstring& temp) {
    HANDLE in = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    ::DeleteFileW(temp.c_str());
    HANDLE out = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(in);
        ::SetLastError(error);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        DWORD put = 0;
        if (!::WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
            ok = false;
            break;
        }
    }
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    if (ok && !::FlushFileBuffers(out)) {
        ok = false;
        error = ::GetLastError();
    }
    ::CloseHandle(out);
    ::CloseHandle(in);
    if (!ok) {
        ::DeleteFileW(temp.c_str());
        ::SetLastError(error);
    }
    return ok;
}

bool IsPassingRefusal(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Replaces target with temp; a link at target is replaced itself.
bool RenameOver(const std::wstring& temp, const std::wstring& target) {
    for (DWORD waited = 0;; waited += kRenameRetryStepMs) {
        if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if (!IsPassingRefusal(error) || waited >= kRenameRetryMs) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(kRenameRetryStepMs);
    }
}

void Discard(const std::vector<Staged>& staged, size_t from) {
    for (size_t i = from; i < staged.size(); ++i) ::DeleteFileW(staged[i].temp.c_str());
}

bool Install(const std::wstring& updateDir, const std::wstring& managerDir, std::wstring* error) {
    std::vector<std::wstring> files;
    if (!ListFiles(updateDir, L"", &files)) {
        *error = L"The update folder " + updateDir + L" could not be read.";
        return false;
    }
    std::vector<Staged> staged;
    for (const std::wstring& rel : files) {
        Staged s{Join(managerDir, rel + kTempSuffix), Join(managerDir, rel)};
        if (!MakeFolders(managerDir, rel) || !CopyBeside(Join(updateDir, rel), s.temp)) {
            *error = L"Could not write " + s.target + L": " + SystemText(::GetLastError());
            Discard(staged, 0);
            return false;
        }
        staged.push_back(s);
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!RenameOver(staged[i].temp, staged[i].target)) {
            *error = L"Could not replace " + staged[i].target + L": " + SystemText(::GetLastError());
            Discard(staged, i);
            return false;
        }
    }
    return true;
}

// One argument as the started program's runtime splits it back apart
// (CommandLineToArgvW's rules), so every argument arrives as it was given.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line.push_back(L'"');
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

// The program is named apart from the command line, so that no argument can
// change what runs. It starts in its own folder and inherits no handle.
bool StartManager(const Args& args, DWORD* error) {
    const std::wstring program = Join(args.managerDir, kProgramName);
    std::wstring line;
    AppendQuoted(line, program);
    for (const std::wstring& a : args.relaunchArgs) {
        line.push_back(L' ');
        AppendQuoted(line, a);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, args.managerDir.c_str(),
                          &startup, &started)) {
        *error = ::GetLastError();
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

}  // namespace

int main() {
    Args args;
    if (!ParseArgs(CommandLineArguments(), &args)) {
        Tell(std::wstring(L"usage: ") + kSelfName + L" -manager_dir DIR [-relaunch_args ARG...]");
        return 64;
    }
    const std::wstring updateDir = FolderOf(FullPath(OwnPath()));
    WaitForManager(args.managerDir);
    if (!IsUserLocalInstall(args.managerDir)) {
        Tell(L"A newer Korvid Manager has been downloaded, but this copy of the program in " + args.managerDir +
             L" cannot be changed by your user. Please install the new version with its installer.");
        return 2;
    }
    std::wstring error;
    DWORD startError = 0;
    if (!Install(updateDir, args.managerDir, &error)) {
        Tell(L"The Korvid Manager update could not be installed; the program is unchanged.\n" + error);
        StartManager(args, &startError);
        return 1;
    }
    if (!StartManager(args, &startError)) {
        Tell(L"Korvid Manager was updated but could not be started again: " + SystemText(startError));
        return 1;
    }
    return 0;
}
