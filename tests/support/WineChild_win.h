#pragma once
// Windows test programs run under wine on the Linux machine
// (scripts/test-windows); their helper servers are Linux programs (python3)
// started through tests/support/wine_child.py, which gives them the standard
// streams and the life the test servers expect (see that file). Test support
// only: these functions need wine and throw std::runtime_error when a step
// fails.
#include <cstdint>
#include <string>
#include <vector>

namespace korvid_test {

// The Linux path of a Windows path (wine_get_unix_file_name); an absolute
// Linux path (starting with "/") stays as it is. Throws when there is none.
std::string UnixPathOf(const std::string& windowsPath);

// A Linux program started through wine_child.py, with its standard output
// in a temporary file.
class WineChild {
public:
    // command: the Linux program (an absolute Linux path, or a name found on
    // the Linux PATH by wine_child.py) and its arguments. stderrNull: its
    // standard error goes to /dev/null instead of the test's.
    WineChild(const std::vector<std::string>& command, bool stderrNull);
    WineChild(const WineChild&) = delete;
    WineChild& operator=(const WineChild&) = delete;

    // The next line the program writes, without its "\n"; "" when none comes
    // within timeoutMs of the previous byte.
    std::string ReadLine(int timeoutMs);
    // Lets the program run on without this object (its later output is
    // dropped) and answers the id to give StopWineChild.
    int Detach();
    // Ends the program unless detached.
    ~WineChild();

private:
    void CloseOutput();

    int pid_ = -1;
    int outFd_ = -1;
    std::string outPath_;
    std::string pending_;
};

// What a Linux program run to its end left.
struct LinuxRun {
    uint32_t exitCode = 0;
    std::string out;
    std::string err;
};

// Runs a Linux program to its end (through wine_child.py --status), with an
// empty standard input; waits at most timeoutMs, then throws.
LinuxRun RunLinuxProgram(const std::vector<std::string>& command, int timeoutMs = 600000);

// The Windows path of a Linux path (wine_get_dos_file_name); throws when
// there is none.
std::wstring DosPathOf(const std::string& unixPath);

// Ends a program started by WineChild (standard input closed, then signals)
// and waits for wine_child.py to exit, at most about ten seconds. Nothing
// happens for an id of 0 or less or a program that has ended.
void StopWineChild(int id);

}  // namespace korvid_test
