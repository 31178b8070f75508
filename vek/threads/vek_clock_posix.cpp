/*
 * Supplies the clock functions from POSIX calls, with counter ticks in nanoseconds to match the
 * fixed frequency.
 */
#include "vek/threads/vek_clock.h"

#include <cerrno>
#include <ctime>

bool vek_perf_counter(int64_t* ticks) {
    timespec ts{};
    // The monotonic clock does not jump when the system time is set.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *ticks = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
}

int64_t vek_perf_frequency() { return 1000000000; }

void vek_sleep_ms(uint32_t ms) {
    // Split because tv_nsec must stay below 1000000000: 2500 ms becomes 2 s and 500000000 ns.
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec rem{};
    // A signal handler must not cut a delay short.
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

uint64_t vek_utc_filetime() {
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kEpochDelta = 11644473600ULL;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (static_cast<uint64_t>(ts.tv_sec) + kEpochDelta) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100;
}
