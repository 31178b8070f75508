#pragma once
// The updater's services on top of a DeviceSession, created as the window
// program creates them, with two differences: the worker may be a view of
// some drives only (DriveFilterWorker), and the platform never offers the
// manager an update (DrivesOnlyPlatform).
//
// Threading: the calling thread drives the updater (Think), as the window's
// timer does. Errors: the constructor throws only std::bad_alloc.
#include <memory>

class DeviceSession;
class DrivesOnlyPlatform;
class IDownloaderFactory;
class IManifestFactory;
class ITimer;
class IUpdater;
class IUpdaterState;
class IUpdaterUtil;
class IUpdaterUtilHelper;
class IVersion;
class IWorker;
class UpdaterInjected;

class UpdateSession {
public:
    UpdateSession(DeviceSession& devices, IWorker* worker);
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    IUpdater* GetUpdater() { return updater_.get(); }
    IUpdaterUtil* GetUtil() { return util_.get(); }
    IUpdaterUtilHelper* GetHelper() { return helper_.get(); }
    IUpdaterState* GetState() { return state_.get(); }
    IVersion* GetVersion() { return version_.get(); }

private:
    std::unique_ptr<DrivesOnlyPlatform> platform_;
    std::shared_ptr<IVersion> version_;
    std::shared_ptr<IManifestFactory> manifestFactory_;
    std::shared_ptr<IUpdaterState> state_;
    std::shared_ptr<ITimer> timer_;
    std::shared_ptr<IUpdaterUtil> util_;
    std::shared_ptr<IDownloaderFactory> downloaderFactory_;
    std::shared_ptr<IUpdaterUtilHelper> helper_;
    std::shared_ptr<UpdaterInjected> injected_;
    std::shared_ptr<IUpdater> updater_;
};
