/*
 * Starts Linux programs from a Windows test under wine and follows them through files, as there is
 * no Windows process handle to wait on. WineChild and RunLinuxProgram both go through
 * StartWrapper, which builds one command line for wine_child.py. WineChild polls the output file
 * for lines, the first of which must give the process id; StopWineChild later asks that process to
 * end by creating a stop file. RunLinuxProgram waits for a status file, then reads the exit code
 * and both outputs. The path converters translate file names between the two systems.
 */
#include "support/WineChild_win.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace korvid_test {

namespace {

const char kWrapper[] = KORVID_SOURCE_DIR "/tests/support/wine_child.py";
const char kPython[] = "/usr/bin/python3";

using UnixNameFn = char*(CDECL*)(LPCWSTR);
using DosNameFn = WCHAR*(CDECL*)(LPCSTR);

// wine's own exports of kernel32, for converting paths between the two
// systems.
void* WineFunction(const char* name) {
    // Only wine's kernel32 has these exports; on real Windows the lookup gives null, which becomes
    // the error.
    FARPROC f = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
    if (!f) throw std::runtime_error(std::string("not running under wine (no ") + name + ")");
    return reinterpret_cast<void*>(f);
}

std::wstring Widen(const std::string& s) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered first.
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// One argument quoted as CommandLineToArgvW reads it back (wine splits the
// command line of a Linux program by the same rules).
std::wstring Quote(const std::wstring& arg) {
    // An empty argument still needs its quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out.push_back(c);
    }
    out.append(backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

// Whether the Linux process runs (a process that has ended but was not
// reaped yet counts as ended).
bool UnixProcessRuns(int pid) {
    const std::wstring stat = DosPathOf("/proc/" + std::to_string(pid) + "/stat");
    HANDLE f =
        CreateFileW(stat.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buffer[512];
    DWORD n = 0;
    const BOOL read = ReadFile(f, buffer, sizeof buffer - 1, &n, nullptr);
    CloseHandle(f);
    if (!read) return false;
    // "<pid> (<name>) <state> ...": the state follows the last ")".
    const std::string text(buffer, n);
    // The name may itself hold ")" or spaces, so the search runs from the end. In "812 (python3) S
    // 1" the ")" is at 12 and the state at 14; Z is a zombie, X a dead process.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

// Starts python3 with wine_child.py, its options and the command, with the
// given standard streams (file handles: wine gives a Linux program no pipes).
bool StartWrapper(const std::vector<std::string>& options, const std::vector<std::string>& command, HANDLE in,
                  HANDLE out, HANDLE err) {
    std::vector<std::string> args = {kPython, "-u", kWrapper};
    args.insert(args.end(), options.begin(), options.end());
    // Marks the end of the wrapper's own options, so that the command's options, such as -m, are
    // not taken for them.
    args.push_back("--");
    args.insert(args.end(), command.begin(), command.end());
    std::wstring line;
    for (const std::string& a : args) {
        if (!line.empty()) line.push_back(L' ');
        line += Quote(Widen(a));
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring python = DosPathOf(kPython);
    // CreateProcessW may write into the command line, hence the writable line.data(). TRUE lets
    // the child inherit handles, without which the three standard streams would not reach it.
    const BOOL started =
        CreateProcessW(python.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // A Linux program has no Windows process: the handles stay empty.
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    return started != FALSE;
}

std::string ReadWhole(const std::wstring& path) {
    std::string bytes;
    // The writer may still have the file open; without these share flags the open would fail.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    CloseHandle(f);
    return bytes;
}

std::string TempFolder() {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPath failed");
    std::string path(buffer, n);
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

}  // namespace

std::wstring DosPathOf(const std::string& unixPath) {
    auto fn = reinterpret_cast<DosNameFn>(WineFunction("wine_get_dos_file_name"));
    WCHAR* dos = fn(unixPath.c_str());
    if (!dos) throw std::runtime_error("no Windows path for " + unixPath);
    std::wstring result(dos);
    // wine allocates the string on the process heap, so it is freed there, after the copy.
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

std::string UnixPathOf(const std::string& windowsPath) {
    // Already a Linux path (the source folder's files, built in at compile
    // time on the Linux machine).
    if (!windowsPath.empty() && windowsPath[0] == '/') return windowsPath;
    auto fn = reinterpret_cast<UnixNameFn>(WineFunction("wine_get_unix_file_name"));
    char* unix = fn(Widen(windowsPath).c_str());
    if (!unix) throw std::runtime_error("no Linux path for " + windowsPath);
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

WineChild::WineChild(const std::vector<std::string>& command, bool stderrNull) {
    const std::string temp = TempFolder();
    static unsigned counter = 0;
    // The process id keeps test programs running at once apart, the counter the children of one
    // program.
    outPath_ = temp + "\\korvid-wine-child-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
               ".out";

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out =
        CreateFileW(Widen(outPath_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + outPath_);
    HANDLE in =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    // StopWineChild puts its stop file in TempFolder() too; the two places must stay the same
    // folder.
    std::vector<std::string> args = {"--stop-dir", UnixPathOf(temp + "\\")};
    if (stderrNull) args.push_back("--stderr-null");
    const bool started = StartWrapper(args, command, in, out, GetStdHandle(STD_ERROR_HANDLE));
    CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!started) {
        DeleteFileW(Widen(outPath_).c_str());
        throw std::runtime_error("cannot start python3 through wine (error " + std::to_string(GetLastError()) + ")");
    }

    outFd_ = _wopen(Widen(outPath_).c_str(), _O_RDONLY | _O_BINARY);
    if (outFd_ < 0) throw std::runtime_error("cannot read " + outPath_);
    // Python may be slow to start on a loaded machine.
    const std::string first = ReadLine(30000);
    // ReadLine gives "" on a timeout, which fails this test as well. From "PID 4312", the text at
    // offset 4 gives 4312.
    if (first.rfind("PID ", 0) != 0) {
        // The destructor does not run when the constructor throws, so the file is closed and
        // deleted here.
        CloseOutput();
        throw std::runtime_error("wine_child.py did not start");
    }
    pid_ = std::atoi(first.c_str() + 4);
}

WineChild::~WineChild() {
    StopWineChild(pid_);
    CloseOutput();
}

// Clearing pid_ is what keeps the destructor from stopping the program; the caller now has that
// duty.
int WineChild::Detach() {
    CloseOutput();
    const int pid = pid_;
    pid_ = -1;
    return pid;
}

// Both fields are reset, so a second call, as from the destructor after Detach, does nothing. The
// descriptor is closed before the delete because _wopen opens without sharing deletion.
void WineChild::CloseOutput() {
    if (outFd_ >= 0) {
        _close(outFd_);
        outFd_ = -1;
    }
    // The program may go on writing: the file goes once no one has it open.
    if (!outPath_.empty()) {
        DeleteFileW(Widen(outPath_).c_str());
        outPath_.clear();
    }
}

// Polls a growing file: bytes gather in pending_ until they hold a newline, and what follows it
// waits for the next call. After "PID 12\nServ", the call returns "PID 12" and keeps "Serv". An
// empty answer can mean a blank line, a timeout or a read error; an unfinished line stays in
// pending_.
std::string WineChild::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        char buffer[4096];
        const int n = outFd_ >= 0 ? _read(outFd_, buffer, sizeof buffer) : -1;
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
            // Each arrival renews the limit, so it measures silence and not the whole wait.
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            continue;
        }
        // The end of the file for now: the writer may add more.
        if (n < 0 || std::chrono::steady_clock::now() > deadline) return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

LinuxRun RunLinuxProgram(const std::vector<std::string>& command, int timeoutMs) {
    static unsigned counter = 0;
    const std::string base =
        TempFolder() + "\\korvid-wine-run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    const std::wstring outPath = Widen(base + ".out"), errPath = Widen(base + ".err"),
                       statusPath = Widen(base + ".status");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto create = [&](const std::wstring& path) {
        return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    };
    HANDLE out = create(outPath);
    HANDLE err = create(errPath);
    HANDLE in =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    auto cleanUp = [&] {
        DeleteFileW(outPath.c_str());
        DeleteFileW(errPath.c_str());
        DeleteFileW(statusPath.c_str());
    };
    bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                   StartWrapper({"--status", UnixPathOf(base + ".status")}, command, in, out, err);
    // Taken at once, before CloseHandle and DeleteFileW can replace it.
    const DWORD error = GetLastError();
    for (HANDLE h : {out, err, in}) {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    if (!started) {
        cleanUp();
        throw std::runtime_error("cannot start " + command.at(0) + " through wine (error " + std::to_string(error) +
                                 ")");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The file's appearance is the sign that the program has ended, so it is not created
    // beforehand, unlike the two output files.
    while (GetFileAttributesW(statusPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (std::chrono::steady_clock::now() > deadline) {
            cleanUp();
            throw std::runtime_error(command.at(0) + " did not end within " + std::to_string(timeoutMs) + " ms");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    LinuxRun run;
    run.exitCode = static_cast<uint32_t>(std::atoi(ReadWhole(statusPath).c_str()));
    // Read only now: before the status file appears the program could still be writing.
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
    cleanUp();
    return run;
}

void StopWineChild(int id) {
    if (id <= 0 || !UnixProcessRuns(id)) return;
    const std::wstring stopPath = Widen(TempFolder() + "\\korvid-wine-child-" + std::to_string(id) + ".stop");
    HANDLE stop = CreateFileW(stopPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (stop != INVALID_HANDLE_VALUE) CloseHandle(stop);
    // wine_child.py removes the file as it exits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends when the wrapper has removed the file, when its process is gone, or after ten seconds.
    while (GetFileAttributesW(stopPath.c_str()) != INVALID_FILE_ATTRIBUTES && UnixProcessRuns(id) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Clears a stop file left by a wrapper that ended without removing it; if it is gone already,
    // the call just fails.
    DeleteFileW(stopPath.c_str());
}

}  // namespace korvid_test
