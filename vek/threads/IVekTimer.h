#pragma once
// Millisecond clock as an object, sharing the process-wide VekTimerUtil clock.
#include <cstdint>

class IVekTimer {
public:
    virtual uint32_t GetCurValMs() = 0;
    virtual uint32_t GetElapsedMs(uint32_t start) = 0;
    virtual ~IVekTimer() = default;
};
