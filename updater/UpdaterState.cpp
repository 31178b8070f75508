/*
 * Keeps download and install records in two maps, plus the flag that tells whether the cached
 * launcher manifest may be used. Callers insert a copy of a record, change it in place through the
 * pointer a find returns, and delete it when done.
 */
#include "updater/UpdaterState.h"

#include <stdexcept>

std::shared_ptr<IUpdaterState> UpdaterState::CreateInstance() {
    return std::shared_ptr<IUpdaterState>(new UpdaterState(), VekDeleter::deleter());
}

void UpdaterState::DeleteInstance() { delete this; }

DownloadState* UpdaterState::FindDownload(UpdatePackage package) {
    auto it = downloads_.find(package);
    return it == downloads_.end() ? nullptr : &it->second;
}

// An existing record is overwritten in place, so pointers found earlier stay valid and show the
// new values.
void UpdaterState::InsertDownload(UpdatePackage package, const DownloadState& state) { downloads_[package] = state; }

void UpdaterState::DeleteDownload(UpdatePackage package) {
    if (downloads_.erase(package) == 0) throw std::runtime_error("Key cannot be found");
}

InstallState* UpdaterState::FindInstall(const std::wstring& key) {
    auto it = installs_.find(key);
    return it == installs_.end() ? nullptr : &it->second;
}

void UpdaterState::InsertInstall(const std::wstring& key, const InstallState& state) { installs_[key] = state; }

void UpdaterState::DeleteInstall(const std::wstring& key) {
    if (installs_.erase(key) == 0) throw std::runtime_error("Key cannot be found");
}

// The keys are copied, so a caller can delete installs while walking the list.
std::list<std::wstring> UpdaterState::GetInstallKeys() {
    std::list<std::wstring> keys;
    for (const auto& install : installs_) keys.push_back(install.first);
    return keys;
}

// Presence alone counts: a failed or finished record keeps this true until it is deleted.
bool UpdaterState::AnyDownloadOrInstallIsActive() { return !downloads_.empty() || !installs_.empty(); }

bool UpdaterState::GetManifestCacheValid() { return manifestCacheValid_; }

void UpdaterState::SetManifestCacheValid(bool valid) { manifestCacheValid_ = valid; }
