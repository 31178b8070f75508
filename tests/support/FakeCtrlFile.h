#pragma once
// The published update control file as a test sets it: one section per
// quality and platform for the manager, one per quality for the launcher
// archive.
#include <array>

#include "contracts/ICtrlFile.h"

namespace korvid_test {

class FakeCtrlFile : public ICtrlFile {
public:
    const CtrlFileUpdateSection* GetManagerUpdateSection(QualityEnum quality, PlatformEnum platform) const override {
        return &manager[quality][platform];
    }
    const CtrlFileUpdateSection* GetLauncherUpdateSection(QualityEnum quality) const override {
        return &launcher[quality];
    }

    // The same sections for every quality and platform.
    void SetEverywhere(const CtrlFileUpdateSection& managerSection, const CtrlFileUpdateSection& launcherSection) {
        for (auto& channel : manager) channel.fill(managerSection);
        launcher.fill(launcherSection);
    }

    std::array<std::array<CtrlFileUpdateSection, 3>, 2> manager{};
    std::array<CtrlFileUpdateSection, 2> launcher{};
};

}  // namespace korvid_test
