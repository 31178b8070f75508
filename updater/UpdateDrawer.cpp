/*
 * Turns the updater's state into what the update drawer shows, and passes its clicks back.
 * Visibility, texts and progress are worked out afresh on each call from the updater and the
 * state's install records, while the expanded flag lives in the config. The manager's own status
 * drives most answers; drive updates and the launcher archive are consulted where it alone would
 * not tell the whole story.
 */
#include "updater/UpdateDrawer.h"

#include "contracts/IConfig.h"
#include "updater/IUpdater.h"
#include "updater/IUpdaterState.h"

std::shared_ptr<IUpdateDrawer> UpdateDrawer::GetInstance(IUpdater* updater, IUpdaterState* state, IConfig* config) {
    return std::shared_ptr<IUpdateDrawer>(new UpdateDrawer(updater, state, config), VekDeleter::deleter());
}

UpdateDrawer::UpdateDrawer(IUpdater* updater, IUpdaterState* state, IConfig* config)
    : updater_(updater), state_(state), config_(config) {}

void UpdateDrawer::DeleteInstance() { delete this; }

UpdateStatus UpdateDrawer::ManagerStatus() { return updater_->GetUpdateStatus(UPDATE_PACKAGE_MANAGER); }

std::string UpdateDrawer::UpdateStatusToString(UpdateStatus status) {
    switch (status) {
        case UPDATE_STATUS_CHECKING: return "checking";
        case UPDATE_STATUS_UNAVAILABLE: return "unavailable";
        case UPDATE_STATUS_AVAILABLE: return "available";
        case UPDATE_STATUS_DOWNLOADING: return "downloading";
        case UPDATE_STATUS_DOWNLOADED: return "downloaded (needs restart)";
        case UPDATE_STATUS_INSTALLING: return "installing";
        case UPDATE_STATUS_INSTALLED: return "installed";
        default: return "error";
    }
}

bool UpdateDrawer::IsVisibleHelper(UpdateStatus status) {
    return status == UPDATE_STATUS_AVAILABLE || status == UPDATE_STATUS_DOWNLOADING ||
           status == UPDATE_STATUS_INSTALLING;
}

bool UpdateDrawer::IsInstallActiveHelper(UpdatePackage package) {
    const UpdateStatus status = updater_->GetUpdateStatus(package);
    return status == UPDATE_STATUS_DOWNLOADING || status == UPDATE_STATUS_INSTALLING;
}

// Hidden while the manager is checking, up to date, waiting for its restart
// or failed, unless a drive can be updated.
bool UpdateDrawer::IsVisible() { return IsVisibleHelper(ManagerStatus()) || updater_->IsDriveUpdateAvailable(); }

// Expanded, the text is the updater's sentences, each ending in a newline; collapsed, it is a
// short summary, empty when the manager is up to date and no drive can be updated.
std::string UpdateDrawer::GetText() {
    const UpdateStatus status = ManagerStatus();
    std::string text;
    if (IsExpanded()) {
        for (const std::string& sentence : updater_->GetUpdatesDescription()) {
            text += sentence;
            text += '\n';
        }
        return text;
    }
    if (status != UPDATE_STATUS_UNAVAILABLE) {
        text = "Korvid Manager update is " + UpdateStatusToString(status) + ".  ";
    }
    if (updater_->IsDriveUpdateAvailable()) {
        text += "One or more Korvid drives can be updated.";
    }
    return text;
}

// The install row also follows a drive update, whose extraction takes a
// while and can be cancelled.
bool UpdateDrawer::IsInstallActive() {
    if (IsInstallActiveHelper(UPDATE_PACKAGE_MANAGER)) {
        return true;
    }
    // The manager's install is filed under the empty key and was dealt with above, so a non-empty
    // key means a drive. Its record counts in whatever state, until the updater deletes it.
    for (const std::wstring& key : state_->GetInstallKeys()) {
        if (!key.empty()) {
            return true;
        }
    }
    return false;
}

// The updater ignores the package and reports the manager's download first, then the launcher's,
// then installs, so this value also fits a launcher download.
double UpdateDrawer::GetInstallProgress() { return updater_->GetUpdateInstallProgress(UPDATE_PACKAGE_MANAGER); }

bool UpdateDrawer::IsExpanded() { return config_->GetUpdatesExpanded(); }

void UpdateDrawer::OnExpandClicked() { config_->SetUpdatesExpanded(!IsExpanded()); }

// Also disabled while the launcher archive downloads in the background, when
// the manager itself may be up to date: one update at a time.
bool UpdateDrawer::IsUpdateButtonEnabled() { return !state_->AnyDownloadOrInstallIsActive(); }

// The updater checks again for active work and then does nothing. With a manager update on offer
// it starts only that one, and drives wait for a later press.
void UpdateDrawer::OnUpdateButtonClicked() { updater_->BeginInstallingAllUpdates(); }

void UpdateDrawer::OnInstallCanceled() { updater_->CancelInstalls(); }

// This status means extracted, not merely fetched: the new manager is launched at exit.
bool UpdateDrawer::IsRestartNeeded() { return ManagerStatus() == UPDATE_STATUS_DOWNLOADED; }

bool UpdateDrawer::IsDownloadActive() { return !DownloadingWhat().empty(); }

std::string UpdateDrawer::DownloadingWhat() {
    if (ManagerStatus() == UPDATE_STATUS_DOWNLOADING) {
        return "Korvid Manager update";
    }
    if (updater_->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER) == UPDATE_STATUS_DOWNLOADING) {
        return "Korvid drive software";
    }
    return std::string();
}

// Whole percents, cut off as the gauge cuts them.
std::string UpdateDrawer::GetDownloadText() {
    const std::string what = DownloadingWhat();
    if (what.empty()) {
        return what;
    }
    const double progress = GetInstallProgress();
    // Only a finished transfer shows 100: 0.999 gives 99, while zero, negative or NaN progress
    // gives 0 without reaching the cast.
    const int percent = progress >= 1 ? 100 : progress > 0 ? static_cast<int>(progress * 100) : 0;
    return "Downloading the " + what + ": " + std::to_string(percent) + "%";
}
