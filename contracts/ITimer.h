#pragma once
// The millisecond clock as a service object, so that the updater can be
// given a clock of its own in tests. Any thread. Values wrap after about
// 49.7 days: measure intervals as unsigned 32-bit differences.
// GetTicksMs throws std::runtime_error "QueryPerformanceCounter failed" when
// the platform counter cannot be read.
#include <cstdint>

class ITimer {
public:
    virtual uint32_t GetTicksMs() = 0;

    virtual ~ITimer() = default;
};
