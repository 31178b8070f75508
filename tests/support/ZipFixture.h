#pragma once
// Builds zip archives for tests with real tools: Python's zipfile for exact
// control over names, order and compression, and the `zip` command for
// archives as users make them. Also runs `unzip` for comparison.
#include <cstdint>
#include <string>
#include <vector>

namespace korvid_test {

struct ZipMember {
    std::string name;  // stored as given; a trailing "/" makes a folder entry
    std::string data;
    bool deflate = true;
    // For odd cases: a compression method number other than deflate (8) or
    // stored (0) that Python can write, e.g. 12 bzip2 or 14 lzma (-1: use
    // deflate above); the Unix mode recorded in the external attributes
    // (0: 0644 for files, 0755 for folders); the host system that made the
    // member (3 Unix, 0 MS-DOS).
    int method = -1;
    uint32_t unix_mode = 0;
    int create_system = 3;
};

struct CommandResult {
    uint32_t exit_code = 0;
    std::string out;
    std::string err;
};

// Runs the program (arguments[0], a full path) with the list as its
// arguments and waits for it; throws std::runtime_error if it cannot start.
// Windows (under wine): a Linux program (a path starting with "/" and not
// ending in ".exe") runs as one, through tests/support/wine_child.py, with
// its arguments that are Windows paths ("C:\...") given as Linux paths.
CommandResult RunCommand(const std::vector<std::string>& arguments);
// Runs a program of the platform (arguments[0], a full path) through the
// runtime library's process launcher, its output drained while it runs, as
// RunCommand does for the tools on each platform.
CommandResult RunLaunched(const std::vector<std::string>& arguments);

// The full path of a tool of the machine the tests run on (python3, zip,
// unzip); throws std::runtime_error when there is none.
std::string HostToolPath(const std::string& tool);

// Writes `members`, in order, to the archive at path with Python's zipfile.
// Throws std::runtime_error when Python fails.
void MakeZipPython(const std::string& path, const std::vector<ZipMember>& members);

// Runs `zip -r <options> <archive> .` inside folder. Throws on failure.
void MakeZipCommand(const std::string& folder, const std::string& archive, const std::vector<std::string>& options);

// Runs `unzip -o -q <archive> -d <folder>`; returns its exit code.
uint32_t UnzipCommand(const std::string& archive, const std::string& folder);

// Every file and folder below root as "relative path" -> content ("/" for
// folders), for comparing two extracted trees.
std::vector<std::pair<std::string, std::string>> ListTree(const std::string& root);

}  // namespace korvid_test
