#pragma once
// The process-wide millisecond clock: unsigned 32 bits that wrap after about
// 49.7 days, so elapsed times are always unsigned 32-bit differences and no
// caller compares two clock values directly. Safe from any thread.
// RefreshTimer throws std::runtime_error "QueryPerformanceCounter failed" when
// the platform counter cannot be read.
#include <cstdint>
#include <string>

class VekTimerUtil {
public:
    static uint32_t RefreshTimer();
    static uint32_t GetElapsedMs(uint32_t start);
    static void MakeDelay(uint32_t ms);
    static uint32_t GetRandNum32();
    static uint64_t GetRandNum64();
    // Whole seconds as the short day/hour/minute text the window shows.
    static std::string SToStr(uint32_t seconds);

    // The clock's arithmetic, apart from the platform counter: ticks times
    // (1000 / frequency) in extended precision, cut to the low 32 bits.
    static uint32_t TicksToMs(int64_t ticks, double factor);
    static uint32_t ElapsedBetween(uint32_t start, uint32_t now) { return now - start; }
};
