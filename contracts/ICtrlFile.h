#pragma once
// The parsed, verified update control file. Immutable once made, so it may be
// read from any thread.
#include "contracts/CtrlFileUpdateSection.h"
#include "contracts/PlatformEnum.h"
#include "contracts/QualityEnum.h"

class ICtrlFile {
public:
    // Never null; owned by the control file.
    virtual const CtrlFileUpdateSection* GetManagerUpdateSection(QualityEnum quality, PlatformEnum platform) const = 0;
    virtual const CtrlFileUpdateSection* GetLauncherUpdateSection(QualityEnum quality) const = 0;

    virtual ~ICtrlFile() = default;
};
