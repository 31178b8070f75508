#include "updater/UpdaterUtilHelper.h"

#include <stdexcept>

#include "contracts/ITimer.h"
#include "updater/IUpdaterUtil.h"
#include "updater/ManifestNotFoundException.h"
#include "contracts/IWorker.h"

namespace {

// The window asks on every refresh; the answer reads the drives' manifests.
constexpr uint32_t kCacheMs = 3000;

}  // namespace

std::shared_ptr<IUpdaterUtilHelper> UpdaterUtilHelper::CreateInstance(ITimer* timer, IUpdaterUtil* util,
                                                                      IWorker* worker) {
    return std::shared_ptr<IUpdaterUtilHelper>(new UpdaterUtilHelper(timer, util, worker), VekDeleter::deleter());
}

UpdaterUtilHelper::UpdaterUtilHelper(ITimer* timer, IUpdaterUtil* util, IWorker* worker)
    : timer_(timer), util_(util), worker_(worker) {}

void UpdaterUtilHelper::DeleteInstance() { delete this; }

std::list<std::wstring> UpdaterUtilHelper::GetKorvidDrivePathsThatNeedUpdate() {
    uint32_t now = timer_->GetTicksMs();
    if (computed_ && static_cast<uint32_t>(now - lastRefresh_) < kCacheMs) return driveList_;
    std::list<std::wstring> list;
    for (const auto& entry : worker_->EnumerateKorvidDriveInfo()) {
        const DriveInfo& drive = entry.second;
        if (drive.manifest) {
            if (util_->IsUpdateAvailable(UPDATE_PACKAGE_LAUNCHER, drive.manifest->GetVersion())) {
                list.push_back(entry.first);
            }
            continue;
        }
        // A drive without a readable manifest gets the launcher only when
        // there is one to give it. An unreadable launcher manifest means the
        // same as a missing one: the updater downloads the archive again,
        // and the window does not fail on every refresh meanwhile.
        try {
            util_->GetLocalLauncherManifest();
            list.push_back(entry.first);
        } catch (const ManifestNotFoundException&) {
        } catch (const std::exception&) {}
    }
    lastRefresh_ = now;
    computed_ = true;
    driveList_ = list;
    return list;
}

void UpdaterUtilHelper::InvalidateUpdatableDrivesCache() {
    lastRefresh_ = 0;
    computed_ = false;
}
