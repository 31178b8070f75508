#pragma once
// The real korvid program, run as a child process the way a script runs it:
// its standard output and standard error each to a file (not a terminal), its
// exit status kept. The environment is the test's own (EnvGuard).
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace korvid_test {

struct KorvidResult {
    int status = -1;
    std::string out;
    std::string err;
};

class KorvidProcess {
public:
    // Starts korvid with these arguments, in the folder given (empty: the
    // test's own).
    explicit KorvidProcess(const std::vector<std::string>& arguments, const std::string& folder = std::string());
    ~KorvidProcess();
    KorvidProcess(const KorvidProcess&) = delete;
    KorvidProcess& operator=(const KorvidProcess&) = delete;

    // Waits until standard error holds text (or the program ended, or the
    // limit passed); true if it does.
    bool WaitForError(const std::string& text, int limitMs = 60000);
    // The same for standard output.
    bool WaitForOutput(const std::string& text, int limitMs = 60000);
    // Ctrl+C.
    void Interrupt();
    KorvidResult Wait();

    // Starts and waits.
    static KorvidResult Run(const std::vector<std::string>& arguments, const std::string& folder = std::string());

private:
    bool WaitFor(const std::string& file, const std::string& text, int limitMs);

    TempDir dir_;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace korvid_test
