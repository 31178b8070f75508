#pragma once
// See IPlatform.h. The answers belong to the build's platform: each
// platform's Platform_<os>.cpp defines GetPlatform and CanReplaceProgramIn.
#include <memory>

#include "contracts/IPlatform.h"
#include "vek/base/VekDeleter.h"

class Platform : public IPlatform, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IPlatform> CreateInstance();

    PlatformEnum GetPlatform() override;
    bool CanReplaceProgramIn(const std::wstring& folder) override;

    void DeleteInstance() override;

private:
    Platform() = default;
    ~Platform() override = default;
};
