/*
 * Forks and executes korvid with its output going to files, then watches those files and the
 * process by polling. Whichever of WaitFor and Wait first sees the child end keeps its status and
 * sets pid_ to -1, so no later call signals or waits for a process that is gone.
 */
#include "cli/KorvidProcess_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace korvid_test {

namespace {

void RedirectTo(const std::string& path, int fd) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This runs in the forked child, where an exception would unwind a copy of the test; _exit
    // ends just the child.
    if (file < 0) _exit(126);
    dup2(file, fd);
    close(file);
}

// The parent may look before the child has created the file, which counts as empty.
std::string ReadIfThere(const std::string& path) { return PathExists(path) ? ReadFileBytes(path) : std::string(); }

}  // namespace

KorvidProcess::KorvidProcess(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<std::string> args = {KORVID_CLI_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir_.file("out");
    const std::string err = dir_.file("err");
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        RedirectTo(out, STDOUT_FILENO);
        RedirectTo(err, STDERR_FILENO);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("cannot start korvid");
}

KorvidProcess::~KorvidProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool KorvidProcess::WaitForError(const std::string& text, int limitMs) { return WaitFor("err", text, limitMs); }

bool KorvidProcess::WaitForOutput(const std::string& text, int limitMs) { return WaitFor("out", text, limitMs); }

bool KorvidProcess::WaitFor(const std::string& file, const std::string& text, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadIfThere(dir_.file(file)).find(text) != std::string::npos) return true;
        int status = 0;
        // A child can be reaped only once, so the status is kept for Wait.
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            // The text may have arrived between the search above and the exit, so one last look is
            // needed.
            return ReadIfThere(dir_.file(file)).find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void KorvidProcess::Interrupt() {
    if (pid_ > 0) kill(pid_, SIGINT);
}

KorvidResult KorvidProcess::Wait() {
    int status = status_;
    if (pid_ > 0) {
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    KorvidResult result;
    // Death by a signal is reported as a shell does: SIGINT, number 2, gives 130.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadIfThere(dir_.file("out"));
    result.err = ReadIfThere(dir_.file("err"));
    return result;
}

KorvidResult KorvidProcess::Run(const std::vector<std::string>& arguments, const std::string& folder) {
    return KorvidProcess(arguments, folder).Wait();
}

}  // namespace korvid_test
