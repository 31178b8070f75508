#pragma once
// The update state machine: keeps the manager, the launcher archive in the
// cache folder and the Korvid drives up to date from the update control
// file. Window thread only; the window calls Think on every timer tick.
//
// Errors: Think never throws (it logs to the worker's error log).
// BeginInstallingAllUpdates throws std::runtime_error "Unable to create
// file: " + path when the download file cannot be made in the cache folder.
// GetUpdateStatus throws "Unknown download state" for a corrupt record and
// lets errors of reading the launcher manifest other than "not found"
// through; GetUpdatesDescription and IsDriveUpdateAvailable the same.
// OnProgramExit throws "Trying to instantiate VekProcess failed".
#include <list>
#include <string>

#include "updater/UpdatePackage.h"
#include "updater/UpdateStatus.h"

class IUpdater {
public:
    // One step of every download and install in progress; starts the
    // launcher archive download by itself once per run.
    virtual void Think() = 0;
    virtual UpdateStatus GetUpdateStatus(UpdatePackage package) = 0;
    // One sentence per entry, without line feeds.
    virtual std::list<std::string> GetUpdatesDescription() = 0;
    // The user's "Update all": the manager when a newer one exists, otherwise
    // every drive that needs the launcher archive. Does nothing while anything
    // is downloading or installing.
    virtual void BeginInstallingAllUpdates() = 0;
    // 0 to 1: the manager download's progress if there is one, else the
    // launcher archive's, else 0 (the argument is not consulted).
    virtual double GetUpdateInstallProgress(UpdatePackage package) = 0;
    // The launcher archive is current and some drive needs it.
    virtual bool IsDriveUpdateAvailable() = 0;
    // Arguments to start the manager again with after a manager update.
    virtual void SetRelaunchArgs(const std::list<std::wstring>& args) = 0;
    // The user's "Cancel": stops the manager's download and every install
    // not yet extracted, deletes the files they were writing, and leaves the
    // updates offered again. The launcher archive's background download goes
    // on: the user did not start it, and the drives' updates wait for it.
    virtual void CancelInstall() = 0;
    // The root paths of the drives whose update finished since the last
    // call, in the order they finished.
    virtual std::list<std::wstring> TakeUpdatedDrives() = 0;
    // Called once at exit, after the settings are saved: starts the relaunch
    // program of an extracted manager update, without waiting for it.
    virtual void OnProgramExit() = 0;

    virtual ~IUpdater() = default;
};
