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
    // The manager's update is downloading or being extracted.
    virtual bool IsInstallActive() = 0;
    // From 0 to 1.
    virtual double GetInstallProgress() = 0;
    // The persistent expanded flag of the settings.
    virtual bool IsExpanded() = 0;
    // Flips the expanded flag in the settings.
    virtual void OnExpandClicked() = 0;
    // No download or install is recorded.
    virtual bool IsUpdateButtonEnabled() = 0;
    virtual void OnUpdateButtonClicked() = 0;
    // "Cancel": the updater stops what the user started (IUpdater::CancelInstall).
    virtual void OnInstallCanceled() = 0;
    // The manager's update waits for a restart: the window closes itself, and
    // the exit hands the update to the relaunch program.
    virtual bool IsRestartNeeded() = 0;

    virtual ~IUpdateDrawer() = default;
};
