#pragma once
// See IPlatform.h. The answer is fixed by the build: each platform's
// Platform_<os>.cpp defines GetPlatform.
#include <memory>

#include "app/IPlatform.h"
#include "vek/base/VekDeleter.h"

class Platform : public IPlatform, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IPlatform> CreateInstance();

    PlatformEnum GetPlatform() override;

    void DeleteInstance() override;

private:
    Platform() = default;
    ~Platform() override = default;
};
