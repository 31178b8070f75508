#pragma once
// See IUpdater.h for the contract.
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "updater/DownloadOptions.h"
#include "updater/DownloadState.h"
#include "updater/BackgroundJob.h"
#include "updater/IUpdater.h"
#include "updater/InstallState.h"
#include "updater/UpdaterInjected.h"
#include "vek/base/VekDeleter.h"

struct CtrlFileUpdateSection;
class DriveLock;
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
    void CancelInstalls() override;
    std::list<std::wstring> TakeUpdatedDrives() override;

    void DeleteInstance() override;

private:
    explicit Updater(UpdaterInjected* services);
    ~Updater() override;

    void ThinkSteps();
    void ThinkDownload(UpdatePackage package);
    void ThinkHelper(const std::wstring& key);
    // Starts (or goes on with) the install of key, one at a time, holding a
    // drive against the worker's scans while its job runs.
    void ThinkPendingInstall(const std::wstring& key, InstallState* install);
    bool LockDrive(const std::wstring& key, InstallState* install);
    void FinishDriveInstall(const std::wstring& key);
    void DropInstall(const std::wstring& key);
    bool AnotherInstallRuns(const std::wstring& key);
    // Stops the download of package, closes and deletes its file.
    void DropDownload(UpdatePackage package);
    void StopAllJobs();
    // Once per run, when the running manager is the published one: the
    // update folder and archive of the update that brought it are no longer
    // needed (the relaunch program has copied them).
    void RemoveManagerLeftovers(ICtrlFile* ctrl);
    void BeginUpdatingLauncherArchive();
    // Creates the file and records a download of package from section.
    void BeginDownload(UpdatePackage package, const CtrlFileUpdateSection* section, const std::wstring& path);
    std::shared_ptr<IBlockingStream> OpenPartial(DownloadState& download, DownloadOptions& options);
    // Removes a download's file and its resume record, when they exist.
    void RemovePartial(const std::wstring& path, const std::wstring& resumePath);
    void DropDownloadsAtExit();
    UpdateStatus GetLauncherStatus(ICtrlFile* ctrl);
    bool ManagerUpdateOffered();
    ICtrlFile* GetCtrlFile();

    UpdaterInjected* services_;
    bool launcherDecided_ = false;
    std::string launcherArchiveDigest_;
    std::list<std::wstring> relaunchArgs_;
    // Drives held against the worker (IWorker::ReserveDrive).
    std::set<std::wstring> reservedDrives_;
    // The drive locks (DriveLock) of the installs that hold their drive.
    std::map<std::wstring, std::unique_ptr<DriveLock>> driveLocks_;
    // Drives in the last "Update all", for the progress of them together.
    size_t driveBatch_ = 0;
    bool leftoversChecked_ = false;
    std::shared_ptr<BackgroundJob> leftoverCleanup_;
    std::list<std::wstring> updatedDrives_;
};
