// Windows (under wine, scripts/test-windows): the tools are this machine's
// Linux programs (python3, zip, unzip, sha512sum, rm), run through wine
// (WineChild_win.h); Windows programs (the build's own .exe files) run
// through the runtime library's process launcher as on Linux.
#include "support/ZipFixture.h"

#include <windows.h>

#include "support/WineChild_win.h"

#include <cctype>
#include <stdexcept>

namespace korvid_test {

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// "C:\..." or "C:/...": an absolute Windows path.
bool IsWindowsPath(const std::string& s) {
    return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

}  // namespace

std::string HostToolPath(const std::string& tool) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        const std::string candidate = std::string(dir) + tool;
        if (GetFileAttributesW(DosPathOf(candidate).c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
    }
    throw std::runtime_error("tool not found: " + tool);
}

CommandResult RunCommand(const std::vector<std::string>& arguments) {
    const std::string& program = arguments.at(0);
    CommandResult r;
    if (!program.empty() && program[0] == '/' && !EndsWith(program, ".exe")) {
        std::vector<std::string> command;
        for (const std::string& a : arguments) command.push_back(IsWindowsPath(a) ? UnixPathOf(a) : a);
        LinuxRun run = RunLinuxProgram(command);
        r.exit_code = run.exitCode;
        r.out = std::move(run.out);
        r.err = std::move(run.err);
        return r;
    }
    std::vector<std::string> windowsArguments = arguments;
    // A Windows program named by its Linux path (the build's, from CMake).
    if (!program.empty() && program[0] == '/') windowsArguments[0] = Utf8(DosPathOf(program));
    return RunLaunched(windowsArguments);
}

}  // namespace korvid_test
