// Processes and anonymous pipes on Windows.
//
// A Windows program receives one command-line string and splits it itself
// (by the rules of the C runtime's CommandLineToArgvW). Each argument is
// therefore quoted here by those very rules, so that the child sees exactly
// the list it was given: a quote, a trailing backslash or a tab in a folder
// name cannot merge two arguments or split one. The program itself is named
// separately (lpApplicationName), so no argument can change what runs and
// no search of PATH or the current folder takes place.
//
// Handles: pipes are made non-inheritable; a child receives inheritable
// copies of just its own ends, named in an explicit handle list, so that it
// holds no other handle of this process (an inherited pipe end would keep
// another child's reader from ever seeing the end of its output).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <mutex>
#include <new>

#include "vek/process/vek_process.h"
#include "vek/text/vekm_utf8.h"
#include "vek/threads/VekTimerUtil.h"

struct vek_pipe_end {
    HANDLE handle;
};

struct vek_child {
    HANDLE process;
};

namespace {

// Large enough that a chatty child rarely waits for the reader thread.
constexpr DWORD kPipeBuffer = 65536;

bool IsUsable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// One argument as CommandLineToArgvW reads it back: quoted when it is empty
// or holds a blank or a quote; backslashes doubled where a quote follows
// them, quotes escaped.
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
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

// Strict UTF-8, as every narrow path and argument in the program.
bool ToWideArguments(const std::vector<std::string>& arguments, std::vector<std::wstring>& wide) {
    for (const std::string& a : arguments) {
        if (a.find('\0') != std::string::npos) return false;
        std::wstring w = vekm::str_conv(a);
        if (w.empty() && !a.empty()) return false;
        wide.push_back(std::move(w));
    }
    return true;
}

std::wstring CommandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line.push_back(L' ');
        AppendQuoted(line, arguments[i]);
    }
    return line;
}

// An inheritable copy of h for one child; null when h is none.
HANDLE InheritableCopy(HANDLE h) {
    if (!IsUsable(h)) return nullptr;
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

// The null device in place of a stream the caller does not connect: the
// child reads nothing and what it writes is dropped, rather than failing on
// a handle that is not there.
HANDLE NullDevice(bool for_reading) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(L"NUL", for_reading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, OPEN_EXISTING, 0, nullptr);
}

// The three standard handles a child gets, owned until the child has them.
class ChildHandles {
public:
    ChildHandles() = default;
    ~ChildHandles() {
        for (HANDLE h : handles_) {
            if (IsUsable(h)) ::CloseHandle(h);
        }
    }
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;

    HANDLE& operator[](size_t i) { return handles_[i]; }
    bool AllUsable() const { return IsUsable(handles_[0]) && IsUsable(handles_[1]) && IsUsable(handles_[2]); }
    bool AnyUsable() const { return IsUsable(handles_[0]) || IsUsable(handles_[1]) || IsUsable(handles_[2]); }
    // The distinct usable handles, for the handle list.
    std::vector<HANDLE> Distinct() const {
        std::vector<HANDLE> out;
        for (HANDLE h : handles_) {
            bool seen = false;
            for (HANDLE o : out) seen = seen || o == h;
            if (IsUsable(h) && !seen) out.push_back(h);
        }
        return out;
    }

private:
    HANDLE handles_[3] = {nullptr, nullptr, nullptr};
};

// The attribute list that limits what a child inherits to `handles`.
class HandleList {
public:
    explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        initialised_ = true;
        ok_ = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                          handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
    }
    ~HandleList() {
        if (initialised_) ::DeleteProcThreadAttributeList(get());
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;

    bool ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data()); }

private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> buffer_;
    bool initialised_ = false;
    bool ok_ = false;
};

// The inheritable copies exist only around CreateProcess; launches from
// several threads of this program take turns, so that no child of ours
// inherits another one's copies.
std::mutex g_launchLock;

bool Create(const std::vector<std::string>& arguments, ChildHandles& standard, DWORD flags, vek_process_handle* process,
            int* error) {
    *process = nullptr;
    std::vector<std::wstring> wide;
    if (arguments.empty() || arguments[0].empty()) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (!ToWideArguments(arguments, wide)) {
        *error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
    }
    std::wstring line = CommandLine(wide);

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof(STARTUPINFOW);
    const bool inherit = standard.AnyUsable();
    HandleList list(standard.Distinct());
    if (inherit) {
        info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = standard[0];
        info.StartupInfo.hStdOutput = standard[1];
        info.StartupInfo.hStdError = standard[2];
        // Without the list (a system that lacks it) the child inherits every
        // inheritable handle, which this library never leaves around.
        if (list.ok()) {
            info.StartupInfo.cb = sizeof(STARTUPINFOEXW);
            info.lpAttributeList = list.get();
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
    }
    PROCESS_INFORMATION created{};
    // The command line must be writable for CreateProcessW.
    BOOL ok = ::CreateProcessW(wide[0].c_str(), &line[0], nullptr, nullptr, inherit ? TRUE : FALSE, flags, nullptr,
                               nullptr, &info.StartupInfo, &created);
    // Windows 7 refuses a list that holds its console pseudo-handles; the
    // child then inherits as it would without one.
    if (!ok && ::GetLastError() == ERROR_INVALID_PARAMETER && (flags & EXTENDED_STARTUPINFO_PRESENT)) {
        info.StartupInfo.cb = sizeof(STARTUPINFOW);
        ok = ::CreateProcessW(wide[0].c_str(), &line[0], nullptr, nullptr, TRUE, flags & ~EXTENDED_STARTUPINFO_PRESENT,
                              nullptr, nullptr, &info.StartupInfo, &created);
    }
    if (!ok) {
        *error = static_cast<int>(::GetLastError());
        return false;
    }
    ::CloseHandle(created.hThread);
    vek_child* child = new (std::nothrow) vek_child{created.hProcess};
    if (!child) {
        ::CloseHandle(created.hProcess);
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    *process = child;
    return true;
}

}  // namespace

const char* vek_error_code_name() { return "GetLastError()"; }

bool vek_pipe_create(vek_pipe* read_end, vek_pipe* write_end, int* error) {
    *read_end = nullptr;
    *write_end = nullptr;
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, nullptr, kPipeBuffer)) {
        *error = static_cast<int>(::GetLastError());
        return false;
    }
    *read_end = new vek_pipe_end{r};
    *write_end = new vek_pipe_end{w};
    return true;
}

void vek_pipe_close(vek_pipe pipe) {
    if (!pipe) return;
    ::CloseHandle(pipe->handle);
    delete pipe;
}

// Anonymous pipes cannot be waited on with a time-out, so the bytes waiting
// in the pipe are looked at until some arrive or the time is up.
int vek_pipe_read(vek_pipe pipe, void* buffer, uint32_t length, uint32_t* got, uint32_t timeout_ms, int* error) {
    *got = 0;
    if (!pipe) {
        *error = ERROR_INVALID_HANDLE;
        return 1;
    }
    const uint32_t start = VekTimerUtil::RefreshTimer();
    for (;;) {
        DWORD waiting = 0;
        if (!::PeekNamedPipe(pipe->handle, nullptr, 0, nullptr, &waiting, nullptr)) {
            const DWORD err = ::GetLastError();
            // The writer has gone and everything it wrote has been read.
            if (err == ERROR_BROKEN_PIPE) return 3;
            *error = static_cast<int>(err);
            return 1;
        }
        if (waiting > 0 && length > 0) {
            DWORD n = 0;
            if (::ReadFile(pipe->handle, buffer, waiting < length ? waiting : length, &n, nullptr) && n > 0) {
                *got = n;
                return 0;
            }
            const DWORD err = ::GetLastError();
            if (err == ERROR_BROKEN_PIPE) return 3;
            *error = static_cast<int>(err);
            return 1;
        }
        if (timeout_ms != VEK_WAIT_INFINITE && VekTimerUtil::GetElapsedMs(start) >= timeout_ms) return 2;
        VekTimerUtil::MakeDelay(1);
    }
}

bool vek_pipe_write(vek_pipe pipe, const void* buffer, uint32_t length, int* error) {
    if (!pipe) {
        *error = ERROR_INVALID_HANDLE;
        return false;
    }
    const auto* p = static_cast<const char*>(buffer);
    uint32_t left = length;
    while (left > 0) {
        DWORD put = 0;
        // A reader that has gone away fails the write (ERROR_NO_DATA); the
        // system raises no signal for it.
        if (!::WriteFile(pipe->handle, p, left, &put, nullptr)) {
            *error = static_cast<int>(::GetLastError());
            return false;
        }
        p += put;
        left -= put;
    }
    return true;
}

// CREATE_NO_WINDOW: a console program started here opens no console window
// over the manager's.
bool vek_child_start(const std::vector<std::string>& arguments, vek_pipe child_stdin, vek_pipe child_stdout,
                     vek_pipe child_stderr, vek_process_handle* process, int* error) {
    std::lock_guard<std::mutex> hold(g_launchLock);
    ChildHandles standard;
    standard[0] = child_stdin ? InheritableCopy(child_stdin->handle) : NullDevice(true);
    standard[1] = child_stdout ? InheritableCopy(child_stdout->handle) : NullDevice(false);
    standard[2] = child_stderr ? InheritableCopy(child_stderr->handle) : NullDevice(false);
    if (!standard.AllUsable()) {
        *process = nullptr;
        *error = static_cast<int>(::GetLastError());
        return false;
    }
    return Create(arguments, standard, CREATE_NO_WINDOW, process, error);
}

// The caller's own standard handles, where it has any (a windowed program
// may have none), are handed on; nothing else.
bool vek_child_start_inherit(const std::vector<std::string>& arguments, vek_process_handle* process, int* error) {
    std::lock_guard<std::mutex> hold(g_launchLock);
    ChildHandles standard;
    standard[0] = InheritableCopy(::GetStdHandle(STD_INPUT_HANDLE));
    standard[1] = InheritableCopy(::GetStdHandle(STD_OUTPUT_HANDLE));
    standard[2] = InheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));
    return Create(arguments, standard, 0, process, error);
}

int vek_child_wait(vek_process_handle process, uint32_t* exit_code, uint32_t timeout_ms) {
    if (!process) return 0;
    const DWORD waited = ::WaitForSingleObject(process->process, timeout_ms);
    if (waited == WAIT_TIMEOUT) return 2;
    if (waited != WAIT_OBJECT_0) return 0;
    DWORD code = VEK_EXIT_TERMINATED;
    if (!::GetExitCodeProcess(process->process, &code)) return 0;
    if (exit_code) *exit_code = code;
    return 1;
}

// The exit code of a child ended on request is all ones, as the caller
// expects of a terminated child.
bool vek_child_terminate(vek_process_handle process) {
    if (!process) return false;
    return ::TerminateProcess(process->process, VEK_EXIT_TERMINATED) != 0;
}

void vek_child_release(vek_process_handle process) {
    if (!process) return;
    ::CloseHandle(process->process);
    delete process;
}
