#pragma once
// The platform this program was built for, which decides the manager build
// the updater downloads, and whether a manager update can be put in place
// where the program is installed. Stateless; any thread; never throws.
#include <string>

#include "contracts/PlatformEnum.h"

class IPlatform {
public:
    virtual PlatformEnum GetPlatform() = 0;
    // True when the relaunch program could replace the program in folder:
    // the user can write there and the folder is not one that a package
    // manager or installer looks after (whose own updates would undo or
    // fight ours). False also when folder cannot be examined.
    virtual bool CanReplaceProgramIn(const std::wstring& folder) = 0;

    virtual ~IPlatform() = default;
};
