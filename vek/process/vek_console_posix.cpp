// POSIX half of vek_console.h: sigaction and isatty.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "vek/process/vek_console.h"

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe work here: a lock-free store, and for a second
// interrupt the default disposition raised again.
extern "C" void OnInterrupt(int signal) {
    if (g_interrupted.exchange(true)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

}  // namespace

bool vek_console_catch_interrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted: the work notices the flag
    // between its steps rather than through failing reads.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal : kSignals) ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

bool vek_console_interrupted() { return g_interrupted.load(); }

bool vek_console_is_terminal(vek_console_stream stream) {
    return ::isatty(stream == VEK_CONSOLE_STDERR ? STDERR_FILENO : STDOUT_FILENO) == 1;
}
