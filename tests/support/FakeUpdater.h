#pragma once
// The updater as its users see it: statuses, texts and progress the test
// sets, and a count of every request made of it. Hooks let a test act at
// program exit and when the updater is released.
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/IUpdater.h"

namespace korvid_test {

class FakeUpdater : public IUpdater {
public:
    ~FakeUpdater() override {
        if (atRelease) atRelease();
    }

    void Think() override { ++thinks; }
    UpdateStatus GetUpdateStatus(UpdatePackage package) override {
        if (!statusError.empty()) throw std::runtime_error(statusError);
        return package == UPDATE_PACKAGE_MANAGER ? manager : launcher;
    }
    std::list<std::string> GetUpdatesDescription() override { return description; }
    void BeginInstallingAllUpdates() override { ++beginCalls; }
    double GetUpdateInstallProgress(UpdatePackage package) override {
        progressAsked.push_back(package);
        return progress;
    }
    void CancelInstalls() override { ++cancels; }
    bool IsDriveUpdateAvailable() override { return driveUpdate; }
    void SetRelaunchArgs(const std::list<std::wstring>& args) override { relaunchArgs = args; }
    std::list<std::wstring> TakeUpdatedDrives() override {
        std::list<std::wstring> drives;
        drives.swap(updatedDrives);
        return drives;
    }
    void OnProgramExit() override {
        if (atExit) atExit();
    }

    // What the updater answers.
    UpdateStatus manager = UPDATE_STATUS_UNAVAILABLE;
    UpdateStatus launcher = UPDATE_STATUS_CHECKING;
    // GetUpdateStatus throws this message when it is set.
    std::string statusError;
    std::list<std::string> description;
    double progress = 0;
    bool driveUpdate = false;
    // Handed out once by TakeUpdatedDrives.
    std::list<std::wstring> updatedDrives;
    std::function<void()> atExit;
    std::function<void()> atRelease;

    // What was asked of it.
    int thinks = 0;
    int beginCalls = 0;
    int cancels = 0;
    std::vector<UpdatePackage> progressAsked;
    std::list<std::wstring> relaunchArgs;
};

}  // namespace korvid_test
