// The update control file reader: any text is either refused with a runtime
// error or gives a control file whose every section can be asked for.
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "updater/CtrlFile.h"

KORVID_FUZZ_TARGET(ctrlfile) {
    std::shared_ptr<ICtrlFile> ctrl;
    try {
        ctrl = CtrlFile::CreateInstance(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (int q = 0; q < CtrlFile::kQualityCount; ++q) {
        const auto quality = static_cast<QualityEnum>(q);
        FuzzCheck(ctrl->GetLauncherUpdateSection(quality));
        for (int p = 0; p < CtrlFile::kPlatformCount; ++p) {
            FuzzCheck(ctrl->GetManagerUpdateSection(quality, static_cast<PlatformEnum>(p)));
        }
    }
    return 0;
}
