/*
 * Turns platform counter ticks into a wrapping 32-bit millisecond clock and draws random numbers
 * seeded from the time. RefreshTimer reads the counter and scales it by the value that Factor
 * caches on first use; GetElapsedMs takes a fresh reading and subtracts the start. The random
 * functions read the UTC time instead and share no state with the clock.
 */
#include "vek/threads/VekTimerUtil.h"

#include <atomic>
#include <stdexcept>

#include "vek/text/numstr.h"
#include "vek/threads/vek_clock.h"

namespace {

// Every thread that races here computes the same value, so no lock is needed.
std::atomic<bool> g_factorReady{false};
std::atomic<double> g_factor{0.0};

double Factor() {
    if (!g_factorReady.load(std::memory_order_acquire)) {
        long double f = 1000.0L / static_cast<long double>(vek_perf_frequency());
        g_factor.store(static_cast<double>(f), std::memory_order_relaxed);
        // Release pairs with the acquire load above: a thread that sees the flag set also sees the
        // computed factor, not the initial 0.0.
        g_factorReady.store(true, std::memory_order_release);
    }
    return g_factor.load(std::memory_order_relaxed);
}

// The classic C runtime generator (values 0 to 32767), kept per call so that
// seeding here never disturbs anyone else's rand().
class ClassicRand {
public:
    explicit ClassicRand(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7fffu;
    }

private:
    uint32_t state_;
};

}  // namespace

uint32_t VekTimerUtil::TicksToMs(int64_t ticks, double factor) {
    long double ms = static_cast<long double>(ticks) * static_cast<long double>(factor);
    // Goes through 64 bits because converting a floating value too large for uint32_t directly is
    // undefined; the last cast then wraps, so 4294967301 ms gives 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(ms)));
}

uint32_t VekTimerUtil::RefreshTimer() {
    double factor = Factor();
    int64_t ticks = 0;
    if (!vek_perf_counter(&ticks)) throw std::runtime_error("QueryPerformanceCounter failed");
    return TicksToMs(ticks, factor);
}

// The unsigned difference survives a wrap: start 0xFFFFFFF0 and now 0x10 give 32.
uint32_t VekTimerUtil::GetElapsedMs(uint32_t start) { return ElapsedBetween(start, RefreshTimer()); }

void VekTimerUtil::MakeDelay(uint32_t ms) { vek_sleep_ms(ms); }

uint32_t VekTimerUtil::GetRandNum32() {
    uint64_t ft = vek_utc_filetime();
    ClassicRand r(static_cast<uint32_t>(ft) ^ static_cast<uint32_t>(ft >> 32));
    return r.Next();
}

uint64_t VekTimerUtil::GetRandNum64() {
    uint64_t ft = vek_utc_filetime();
    ClassicRand r(static_cast<uint32_t>(ft));
    uint64_t high = r.Next() ^ static_cast<uint32_t>(ft >> 32);
    uint64_t low = r.Next() ^ static_cast<uint32_t>(ft);
    return (high << 32) | low;
}

std::string VekTimerUtil::SToStr(uint32_t seconds) { return numstr::DurationToStr(seconds); }
