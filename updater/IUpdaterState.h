#pragma once
// The downloads and installs the updater has in progress, and whether the
// cached launcher manifest may be used. Window thread only.
//
// DeleteDownload and DeleteInstall throw std::runtime_error "Key cannot be
// found" when there is no such record; nothing else throws (apart from
// std::bad_alloc).
#include <list>
#include <string>

#include "updater/DownloadState.h"
#include "updater/InstallState.h"
#include "updater/UpdatePackage.h"

class IUpdaterState {
public:
    // The stored record, or null. Valid until that record is replaced or
    // deleted.
    virtual DownloadState* FindDownload(UpdatePackage package) = 0;
    // Copies the record in, replacing any record of that package.
    virtual void InsertDownload(UpdatePackage package, const DownloadState& state) = 0;
    virtual void DeleteDownload(UpdatePackage package) = 0;
    // Installs are keyed by the Korvid drive's root path; the empty key is the
    // manager's own install.
    virtual InstallState* FindInstall(const std::wstring& key) = 0;
    virtual void InsertInstall(const std::wstring& key, const InstallState& state) = 0;
    virtual void DeleteInstall(const std::wstring& key) = 0;
    // The keys of every install recorded, in key order.
    virtual std::list<std::wstring> GetInstallKeys() = 0;
    // Whether any download or install is recorded, whatever its state.
    virtual bool AnyDownloadOrInstallIsActive() = 0;
    virtual bool GetManifestCacheValid() = 0;
    virtual void SetManifestCacheValid(bool valid) = 0;

    virtual ~IUpdaterState() = default;
};
