/*
 * Declares a millisecond timer whose DeleteInstance frees it, so it must come from new.
 */
#pragma once
#include "vek/IVekTimer.h"
#include "vek/VekDeleter.h"

class VekTimer : public IVekTimer, public VekDeleter {
public:
    uint32_t GetCurValMs() override;
    uint32_t GetElapsedMs(uint32_t start) override;
    void DeleteInstance() override { delete this; }
};
