#pragma once
// See IUpdateDrawer.h for the contract. Holds nothing but its collaborators:
// every answer is worked out from the updater when it is asked for.
#include <memory>
#include <string>

#include "updater/IUpdateDrawer.h"
#include "updater/UpdatePackage.h"
#include "updater/UpdateStatus.h"
#include "vek/base/VekDeleter.h"

class IConfig;
class IUpdater;
class IUpdaterState;

class UpdateDrawer : public IUpdateDrawer, public VekDeleter {
public:
    // None of the services is owned; all must outlive the model. Never returns an empty
    // pointer; throws only std::bad_alloc.
    static std::shared_ptr<IUpdateDrawer> GetInstance(IUpdater* updater, IUpdaterState* state, IConfig* config);

    bool IsVisible() override;
    std::string GetText() override;
    bool IsInstallActive() override;
    double GetInstallProgress() override;
    bool IsExpanded() override;
    void OnExpandClicked() override;
    bool IsUpdateButtonEnabled() override;
    void OnUpdateButtonClicked() override;
    void OnInstallCanceled() override;
    bool IsRestartNeeded() override;
    bool IsDownloadActive() override;
    std::string GetDownloadText() override;

    // The status as the drawer words it; a value outside the table is
    // "error".
    static std::string UpdateStatusToString(UpdateStatus status);
    // Available, downloading or installing: there is something to show.
    static bool IsVisibleHelper(UpdateStatus status);
    // The package is downloading or installing.
    bool IsInstallActiveHelper(UpdatePackage package);

    void DeleteInstance() override;

    UpdateDrawer(const UpdateDrawer&) = delete;
    UpdateDrawer& operator=(const UpdateDrawer&) = delete;

private:
    UpdateDrawer(IUpdater* updater, IUpdaterState* state, IConfig* config);
    ~UpdateDrawer() override = default;

    UpdateStatus ManagerStatus();
    // The name of what is downloading; empty when nothing is.
    std::string DownloadingWhat();

    IUpdater* updater_;
    IUpdaterState* state_;
    IConfig* config_;
};
