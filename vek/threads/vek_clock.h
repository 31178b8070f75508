#pragma once
// The platform's clocks, behind one seam: a high-resolution counter, sleeping
// and the current UTC time. VekTimerUtil builds the program's clock on these.
#include <cstdint>

// Ticks of a monotonic counter and its ticks per second. False if unreadable.
bool vek_perf_counter(int64_t* ticks);
int64_t vek_perf_frequency();

void vek_sleep_ms(uint32_t ms);

// Current UTC time as 100-nanosecond ticks since 1601-01-01.
uint64_t vek_utc_filetime();
