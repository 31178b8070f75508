/*
 * Starts children with posix_spawn, moves bytes through pipes and collects exit statuses with
 * waitpid. Both start functions record the descriptor changes in a SpawnActions, then Spawn adds
 * the signal settings and makes the record. That record carries the state between later calls:
 * terminating marks it, and a successful reap stores the status, after which the pid is left
 * alone.
 */
#include "vek/process/vek_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "vek/threads/VekTimerUtil.h"

extern char** environ;

struct vek_pipe_end {
    int fd;
};

struct vek_child {
    pid_t pid = -1;
    // Once reaped, the system may give the pid to another process, so waiting, terminating and
    // releasing test this before they use it.
    bool reaped = false;
    bool terminated = false;  // we sent the kill ourselves
    int status = 0;
};

namespace {

// The pipes are made close-on-exec, so no child inherits them by accident;
// posix_spawn's dup2 clears the flag on the copy it puts in 0, 1 or 2.
bool MakePipe(int fds[2]) {
    // pipe2 sets the flag as it makes the pipe. Setting it in a second call would leave a gap in
    // which another thread could start a child that inherits both ends.
    while (pipe2(fds, O_CLOEXEC) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// poll takes a signed int and reads a negative value as no limit. A time-out of 3000000000 is
// therefore cut to 2147483647 instead of turning negative and waiting forever.
int PollTimeout(uint32_t timeout_ms) {
    if (timeout_ms == VEK_WAIT_INFINITE) return -1;
    return timeout_ms > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeout_ms);
}

uint32_t ExitCodeOf(const vek_child& child) {
    if (WIFEXITED(child.status)) return static_cast<uint32_t>(WEXITSTATUS(child.status));
    if (WIFSIGNALED(child.status)) {
        int sig = WTERMSIG(child.status);
        // Both conditions matter: a child that died of something else before our kill took effect
        // keeps its own cause. A segmentation fault (signal 11) gives 128 + 11 = 139.
        if (child.terminated && sig == SIGKILL) return VEK_EXIT_TERMINATED;
        return 128u + static_cast<uint32_t>(sig);
    }
    return VEK_EXIT_TERMINATED;
}

// 1 reaped, 0 still running, -1 failed.
int TryReap(vek_child* child, bool block) {
    // Repeats only when a signal interrupted waitpid; every other outcome returns.
    for (;;) {
        int status = 0;
        pid_t r = waitpid(child->pid, &status, block ? 0 : WNOHANG);
        if (r == child->pid) {
            child->status = status;
            child->reaped = true;
            return 1;
        }
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// The child starts with no signal blocked and every disposition at its
// default: a parent that ignores SIGPIPE must not pass that on.
class SpawnAttr {
public:
    SpawnAttr() {
        ok_ = posix_spawnattr_init(&attr_) == 0;
        // After a failed init attr_ must not be touched, not even by the destructor; Spawn checks
        // ok() before using it.
        if (!ok_) return;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        // posix_spawn ignores the mask and the default set unless these flags ask for them.
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttr() {
        if (ok_) posix_spawnattr_destroy(&attr_);
    }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    bool ok() const { return ok_; }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
    bool ok_ = false;
};

// ok_ carries the first failure through the later steps, so callers can add everything in a row
// and Spawn checks once.
class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // The pipe end becomes standard stream `target`; without one the child
    // reads nothing and its output is discarded.
    void Standard(int target, vek_pipe pipe) {
        if (!ok_) return;
        // Only the descriptor number is recorded here; the pipe has to stay open until posix_spawn
        // has run.
        int r = pipe ? posix_spawn_file_actions_adddup2(&actions_, pipe->fd, target)
                     : posix_spawn_file_actions_addopen(&actions_, target, "/dev/null",
                                                        target == 0 ? O_RDONLY : O_WRONLY, 0);
        ok_ = r == 0;
    }
    // Nothing of the parent beyond the standard streams reaches the child,
    // not even descriptors that other code opened without close-on-exec.
    void CloseTheRest() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // The child performs its actions in the order they were added, so this comes after the
        // Standard calls. Run earlier, it would close the pipe ends before dup2 could copy them.
        if (ok_) ok_ = posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
#endif
    }
    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

bool Spawn(const std::vector<std::string>& arguments, const SpawnActions& actions, vek_process_handle* process,
           int* error) {
    *process = nullptr;
    SpawnAttr attr;
    if (arguments.empty() || arguments[0].empty()) {
        *error = EINVAL;
        return false;
    }
    if (!attr.ok() || !actions.ok()) {
        *error = ENOMEM;
        return false;
    }
    // The pointers lead into the caller's strings, which need to last only through the posix_spawn
    // call. The list ends with a null, as the exec family requires.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int r = posix_spawn(&pid, arguments[0].c_str(), actions.get(), attr.get(), argv.data(), environ);
    // posix_spawn returns the error number itself; errno is not the place to look.
    if (r != 0) {
        *error = r;
        return false;
    }
    auto* child = new vek_child();
    child->pid = pid;
    *process = child;
    return true;
}

}  // namespace

const char* vek_error_code_name() { return "errno"; }

bool vek_pipe_create(vek_pipe* read_end, vek_pipe* write_end, int* error) {
    *read_end = nullptr;
    *write_end = nullptr;
    int fds[2];
    if (!MakePipe(fds)) {
        *error = errno;
        return false;
    }
    *read_end = new vek_pipe_end{fds[0]};
    *write_end = new vek_pipe_end{fds[1]};
    return true;
}

void vek_pipe_close(vek_pipe pipe) {
    if (!pipe) return;
    close(pipe->fd);
    delete pipe;
}

int vek_pipe_read(vek_pipe pipe, void* buffer, uint32_t length, uint32_t* got, uint32_t timeout_ms, int* error) {
    *got = 0;
    if (!pipe) {
        *error = EBADF;
        return 1;
    }
    pollfd p{pipe->fd, POLLIN, 0};
    int n = poll(&p, 1, PollTimeout(timeout_ms));
    // An interrupted poll also answers 2, possibly before the time is up, so a caller should take
    // 2 as "ask again" and not as proof that the full time has passed.
    if (n == 0 || (n < 0 && errno == EINTR)) return 2;
    if (n < 0) {
        *error = errno;
        return 1;
    }
    // poll counts a bad descriptor as a ready one and reports it only in revents.
    if (p.revents & POLLNVAL) {
        *error = EBADF;
        return 1;
    }
    // POLLHUP with bytes still buffered reads them first; 0 then means the end.
    ssize_t r = read(pipe->fd, buffer, length);
    if (r > 0) {
        *got = static_cast<uint32_t>(r);
        return 0;
    }
    if (r == 0) return 3;
    if (errno == EINTR || errno == EAGAIN) return 2;
    *error = errno;
    return 1;
}

bool vek_pipe_write(vek_pipe pipe, const void* buffer, uint32_t length, int* error) {
    if (!pipe) {
        *error = EBADF;
        return false;
    }
    // A reader that has gone away must show as EPIPE here, not end the whole
    // program through SIGPIPE; the signal is blocked for this thread only and
    // any instance of it that the write raised is taken off again.
    sigset_t pipeSet, oldSet, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    sigpending(&pending);
    // Pending standard signals do not queue. If a SIGPIPE was already waiting before the write,
    // taking one off below would swallow that earlier one.
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    const auto* p = static_cast<const char*>(buffer);
    uint32_t left = length;
    bool ok = true;
    // A write may accept only part of the data: if 65536 of 100000 bytes go in, the next round
    // offers the remaining 34464.
    while (left > 0) {
        ssize_t w = write(pipe->fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            ok = false;
            break;
        }
        p += w;
        left -= static_cast<uint32_t>(w);
    }
    // This has to happen before the old mask returns, or the pending SIGPIPE would be delivered at
    // that moment. The zero time-out keeps the call from waiting, and *error already holds the
    // code, so changes to errno do no harm.
    if (!ok && *error == EPIPE && !wasPending) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    return ok;
}

bool vek_child_start(const std::vector<std::string>& arguments, vek_pipe child_stdin, vek_pipe child_stdout,
                     vek_pipe child_stderr, vek_process_handle* process, int* error) {
    SpawnActions actions;
    actions.Standard(0, child_stdin);
    actions.Standard(1, child_stdout);
    actions.Standard(2, child_stderr);
    actions.CloseTheRest();
    return Spawn(arguments, actions, process, error);
}

bool vek_child_start_inherit(const std::vector<std::string>& arguments, vek_process_handle* process, int* error) {
    SpawnActions actions;
    // Without Standard calls descriptors 0, 1 and 2 pass to the child as they are.
    actions.CloseTheRest();
    return Spawn(arguments, actions, process, error);
}

int vek_child_wait(vek_process_handle process, uint32_t* exit_code, uint32_t timeout_ms) {
    if (!process) return 0;
    if (!process->reaped) {
        if (timeout_ms == VEK_WAIT_INFINITE) {
            if (TryReap(process, true) != 1) return 0;
        } else {
            // waitpid has no time-out, so the child is polled with short pauses. The check comes
            // before the clock, so a time-out of 0 still looks once and can report a child that
            // has ended.
            uint32_t start = VekTimerUtil::RefreshTimer();
            for (;;) {
                int r = TryReap(process, false);
                if (r < 0) return 0;
                if (r == 1) break;
                if (VekTimerUtil::GetElapsedMs(start) >= timeout_ms) return 2;
                VekTimerUtil::MakeDelay(1);
            }
        }
    }
    // Worked out from the stored status, so waiting again on an ended child gives the same code
    // without another waitpid.
    if (exit_code) *exit_code = ExitCodeOf(*process);
    return 1;
}

bool vek_child_terminate(vek_process_handle process) {
    if (!process || process->reaped) return false;
    if (kill(process->pid, SIGKILL) != 0) return false;
    // Set only once kill has succeeded. A child that had ended but was not yet reaped also accepts
    // the signal; ExitCodeOf then still reports its own exit code, because it looks at a normal
    // exit first.
    process->terminated = true;
    return true;
}

void vek_child_release(vek_process_handle process) {
    if (!process) return;
    // Does not block: a child that is still running is left alone and only the record goes away.
    if (!process->reaped) TryReap(process, false);
    delete process;
}
