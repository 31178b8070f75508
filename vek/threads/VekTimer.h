/*
 * Clock object without state, freed by plain delete in DeleteInstance, so it must come from new.
 */
#pragma once
#include "vek/threads/IVekTimer.h"
#include "vek/base/VekDeleter.h"

class VekTimer : public IVekTimer, public VekDeleter {
public:
    uint32_t GetCurValMs() override;
    uint32_t GetElapsedMs(uint32_t start) override;
    void DeleteInstance() override { delete this; }
};
