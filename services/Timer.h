#pragma once
// See ITimer.h: the process-wide clock of VekTimerUtil.
#include <cstdint>
#include <memory>

#include "contracts/ITimer.h"
#include "vek/base/VekDeleter.h"

class Timer : public ITimer, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<ITimer> CreateInstance();

    uint32_t GetTicksMs() override;

    void DeleteInstance() override;

private:
    Timer() = default;
    ~Timer() override = default;
};
