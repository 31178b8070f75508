// The platform's clocks on Windows: the performance counter, Sleep and the
// system time, which the system already keeps as a file time.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "vek/threads/vek_clock.h"

bool vek_perf_counter(int64_t* ticks) {
    LARGE_INTEGER now;
    if (!::QueryPerformanceCounter(&now)) return false;
    *ticks = now.QuadPart;
    return true;
}

// Since Windows XP the call cannot fail and the frequency is fixed at boot,
// so its result is not tested.
int64_t vek_perf_frequency() {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// INFINITE is all ones: the longest delay asked for is also the longest
// Sleep can give, so it is split rather than turned into "for ever".
void vek_sleep_ms(uint32_t ms) {
    if (ms == INFINITE) {
        ::Sleep(INFINITE - 1);
        ::Sleep(1);
        return;
    }
    ::Sleep(ms);
}

uint64_t vek_utc_filetime() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}
