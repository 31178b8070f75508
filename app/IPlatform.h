#pragma once
// The platform this program was built for, which decides the manager build
// the updater downloads. Stateless; any thread; never throws.
#include "updater/PlatformEnum.h"

class IPlatform {
public:
    virtual PlatformEnum GetPlatform() = 0;

    virtual ~IPlatform() = default;
};
