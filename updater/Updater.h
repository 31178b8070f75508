#pragma once
// See IUpdater.h for the contract.
#include <list>
#include <memory>
#include <string>

#include "updater/IUpdater.h"
#include "updater/UpdaterInjected.h"
#include "vek/base/VekDeleter.h"

struct CtrlFileUpdateSection;
class ICtrlFile;

class Updater : public IUpdater, public VekDeleter {
public:
    // services is not owned and must outlive the updater. Never returns an
    // empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IUpdater> CreateInstance(UpdaterInjected* services);

    void Think() override;
    UpdateStatus GetUpdateStatus(UpdatePackage package) override;
    std::list<std::string> GetUpdatesDescription() override;
    void BeginInstallingAllUpdates() override;
    double GetUpdateInstallProgress(UpdatePackage package) override;
    bool IsDriveUpdateAvailable() override;
    void SetRelaunchArgs(const std::list<std::wstring>& args) override;
    void OnProgramExit() override;
    void CancelInstall() override;
    std::list<std::wstring> TakeUpdatedDrives() override;

    void DeleteInstance() override;

private:
    explicit Updater(UpdaterInjected* services);
    ~Updater() override = default;

    void ThinkSteps();
    void ThinkDownload(UpdatePackage package);
    void ThinkHelper(const std::wstring& key);
    void CancelPendingInstall(const std::wstring& key);
    // Closes the record's file and deletes it, then the record.
    void DropDownload(UpdatePackage package);
    void BeginUpdatingLauncherArchive();
    // Creates the file and records a download of package from section.
    void BeginDownload(UpdatePackage package, const CtrlFileUpdateSection* section, const std::wstring& path);
    UpdateStatus GetLauncherStatus(ICtrlFile* ctrl);
    ICtrlFile* GetCtrlFile();

    UpdaterInjected* services_;
    bool launcherDecided_ = false;
    std::string launcherArchiveDigest_;
    std::list<std::wstring> relaunchArgs_;
    std::list<std::wstring> updatedDrives_;
};
