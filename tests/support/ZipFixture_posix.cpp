/*
 * Looks for host tools in three fixed folders, then through the shell's PATH, and runs every
 * command through RunLaunched.
 */
#include "support/ZipFixture.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korvid_test {

// Full path of a tool; the launcher does not search PATH.
std::string HostToolPath(const std::string& tool) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        std::string candidate = std::string(dir) + tool;
        if (fs::exists(candidate)) return candidate;
    }
    // The name is passed as $1 ("sh" fills $0), so the shell doesn't parse its characters as
    // script.
    CommandResult r = RunCommand({"/bin/sh", "-c", "command -v \"$1\"", "sh", tool});
    // Without a newline, find returns npos and substr keeps the whole output.
    std::string path = r.out.substr(0, r.out.find('\n'));
    if (r.exit_code != 0 || path.empty()) throw std::runtime_error("tool not found: " + tool);
    return path;
}

CommandResult RunCommand(const std::vector<std::string>& arguments) { return RunLaunched(arguments); }

}  // namespace korvid_test
