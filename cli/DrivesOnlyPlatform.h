#pragma once
// The platform as the updater sees it in the command-line program: the same
// answers, except that the program's folder is never offered a manager
// update. korvid updates drives; the window program updates itself, and
// "Update all" would otherwise download the manager before any drive.
#include "contracts/IPlatform.h"

class DrivesOnlyPlatform : public IPlatform {
public:
    explicit DrivesOnlyPlatform(IPlatform* platform) : platform_(platform) {}

    PlatformEnum GetPlatform() override { return platform_->GetPlatform(); }
    bool CanReplaceProgramIn(const std::wstring&) override { return false; }

private:
    IPlatform* platform_;
};
