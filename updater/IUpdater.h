#pragma once
// The update state machine: keeps the manager, the launcher archive in the
// cache folder and the Korvid drives up to date from the update control
// file. Window thread only; the window calls Think on every timer tick.
// Verification and extraction run on background jobs that Think starts and
// polls, so no tick waits for them; destroying the updater stops them and
// waits for them to end (an extraction stops between two blocks and leaves
// its target as it was).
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
    // launcher archive's, else that of the installs in progress (the
    // manager's extraction, or the drives of the last "Update all" taken
    // together), else 0 (the argument is not consulted).
    virtual double GetUpdateInstallProgress(UpdatePackage package) = 0;
    // The user's "Cancel": stops the manager's download (and its check) and
    // every install that has not yet been put into place, removes their
    // files, and so offers the updates again. Waits for the background jobs
    // to notice, which they do between two blocks of data. A drive whose new
    // files were already being moved into place keeps its update. The
    // launcher archive's own background download is left to finish.
    virtual void CancelInstalls() = 0;
    // The launcher archive is current and some drive needs it.
    virtual bool IsDriveUpdateAvailable() = 0;
    // Arguments to start the manager again with after a manager update.
    virtual void SetRelaunchArgs(const std::list<std::wstring>& args) = 0;
    // The root paths of the drives whose update finished since the last
    // call, in the order they finished.
    virtual std::list<std::wstring> TakeUpdatedDrives() = 0;
    // Called once at exit, after the settings are saved: starts the relaunch
    // program of an extracted manager update, without waiting for it.
    virtual void OnProgramExit() = 0;

    virtual ~IUpdater() = default;
};
