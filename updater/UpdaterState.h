/*
 * Declares the in-memory store of download and install records, which lives only as long as its
 * object.
 */
#pragma once
// See IUpdaterState.h for the contract.
#include <map>
#include <memory>
#include <string>

#include "updater/IUpdaterState.h"
#include "vek/base/VekDeleter.h"

class UpdaterState : public IUpdaterState, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IUpdaterState> CreateInstance();

    DownloadState* FindDownload(UpdatePackage package) override;
    void InsertDownload(UpdatePackage package, const DownloadState& state) override;
    void DeleteDownload(UpdatePackage package) override;
    InstallState* FindInstall(const std::wstring& key) override;
    void InsertInstall(const std::wstring& key, const InstallState& state) override;
    void DeleteInstall(const std::wstring& key) override;
    std::list<std::wstring> GetInstallKeys() override;
    bool AnyDownloadOrInstallIsActive() override;
    bool GetManifestCacheValid() override;
    void SetManifestCacheValid(bool valid) override;

    void DeleteInstance() override;

private:
    UpdaterState() = default;
    // Private, so a plain delete from outside does not compile; release goes through
    // DeleteInstance.
    ~UpdaterState() override = default;

    // Finds hand out addresses of elements, which std::map keeps in place while others come and
    // go; a vector would not.
    std::map<UpdatePackage, DownloadState> downloads_;
    std::map<std::wstring, InstallState> installs_;
    // False at first, so the first request for the local manifest reads the file.
    bool manifestCacheValid_ = false;
};
