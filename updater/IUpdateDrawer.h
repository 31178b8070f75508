#pragma once
// The update drawer's view model: what the window's update drawer, its
// install row and its "Update all" button show, derived afresh from the
// updater on every call, and the user's actions on them passed on.
//
// Threading: window thread only, like the updater it reads.
// Errors: whatever the updater's status and description calls throw passes
// through unchanged (the window logs it); nothing else throws.
#include <string>

class IUpdateDrawer {
public:
    // The manager can be updated or is being updated, or a drive can be.
    virtual bool IsVisible() = 0;
    // The drawer's text: collapsed, one status line; expanded, the updater's
    // descriptions, one per line.
    virtual std::string GetText() = 0;
    // The manager's update is downloading or being extracted, or drives are
    // being updated.
    virtual bool IsInstallActive() = 0;
    // From 0 to 1: the updater's GetUpdateInstallProgress.
    virtual double GetInstallProgress() = 0;
    // The persistent expanded flag of the settings.
    virtual bool IsExpanded() = 0;
    // Flips the expanded flag in the settings.
    virtual void OnExpandClicked() = 0;
    // No download or install is recorded.
    virtual bool IsUpdateButtonEnabled() = 0;
    virtual void OnUpdateButtonClicked() = 0;
    // The install row's "Cancel": the updater's CancelInstalls, after which
    // the drawer offers the updates again.
    virtual void OnInstallCanceled() = 0;
    // The manager's update waits for a restart: the window closes itself, and
    // the exit hands the update to the relaunch program.
    virtual bool IsRestartNeeded() = 0;
    // A download is under way that the user waits for: the manager's update,
    // or the drive software (launcher archive) that comes by itself while the
    // manager may be up to date and the drawer otherwise hidden. Its progress
    // is GetInstallProgress.
    virtual bool IsDownloadActive() = 0;
    // What is downloading and how far it is, e.g. "Downloading the Korvid
    // drive software: 42%"; empty when nothing is.
    virtual std::string GetDownloadText() = 0;

    virtual ~IUpdateDrawer() = default;
};
