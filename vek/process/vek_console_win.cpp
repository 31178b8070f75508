// Windows half of vek_console.h: SetConsoleCtrlHandler and GetConsoleMode.
#include <windows.h>

#include <atomic>

#include "vek/process/vek_console.h"

namespace {

std::atomic<bool> g_interrupted{false};

// Runs on a thread the system starts for the event. Answering FALSE hands
// the event to the next handler, the default one, which ends the process.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT: return g_interrupted.exchange(true) ? FALSE : TRUE;
        default: return FALSE;
    }
}

}  // namespace

bool vek_console_catch_interrupts() { return ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0; }

bool vek_console_interrupted() { return g_interrupted.load(); }

bool vek_console_is_terminal(vek_console_stream stream) {
    HANDLE handle = ::GetStdHandle(stream == VEK_CONSOLE_STDERR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}
