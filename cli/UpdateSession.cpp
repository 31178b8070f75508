/*
 * Assembles the updater and the services it needs on top of an existing DeviceSession, and takes
 * them down again. The session owns what it creates, while the services receive one another, the
 * device session's objects and the worker as raw pointers. The worker and the device session
 * therefore have to outlive it.
 */
#include "cli/UpdateSession.h"

#include "cli/DeviceSession.h"
#include "cli/DrivesOnlyPlatform.h"
#include "cli/ProgramVersion.h"
#include "services/Timer.h"
#include "updater/DownloaderFactory.h"
#include "updater/ManifestFactory.h"
#include "updater/Updater.h"
#include "updater/UpdaterInjected.h"
#include "updater/UpdaterState.h"
#include "updater/UpdaterUtil.h"
#include "updater/UpdaterUtilHelper.h"
#include "updater/Version.h"

UpdateSession::UpdateSession(DeviceSession& devices, IWorker* worker) {
    platform_ = std::make_unique<DrivesOnlyPlatform>(devices.GetPlatform());
    version_ = Version::CreateInstance(ProgramVersion::Major(), ProgramVersion::Minor(), ProgramVersion::Build());
    manifestFactory_ = ManifestFactory::CreateInstance();
    state_ = UpdaterState::CreateInstance();
    timer_ = Timer::CreateInstance();
    // Takes pointers from manifestFactory_, platform_ and state_, so these three must be filled
    // first; any earlier and it would be handed null.
    util_ = UpdaterUtil::CreateInstance(worker, manifestFactory_.get(), devices.GetUnzipFactory(), platform_.get(),
                                        devices.GetFileUtil(), state_.get(), devices.GetConfig());
    downloaderFactory_ = DownloaderFactory::CreateInstance();
    helper_ = UpdaterUtilHelper::CreateInstance(timer_.get(), util_.get(), worker);
    injected_ =
        UpdaterInjected::CreateInstance(devices.GetConfig(), worker, version_.get(), util_.get(), helper_.get(),
                                        downloaderFactory_.get(), devices.GetFileUtil(), platform_.get(), state_.get());
    updater_ = Updater::CreateInstance(injected_.get());
}

// Users before what they use: the updater stops its jobs first.
UpdateSession::~UpdateSession() {
    updater_.reset();
    injected_.reset();
    helper_.reset();
    downloaderFactory_.reset();
    util_.reset();
    timer_.reset();
    state_.reset();
    manifestFactory_.reset();
    version_.reset();
    // The header only declares DrivesOnlyPlatform, and a unique_ptr needs the complete type to
    // delete it, so the destructor has to be defined here.
    platform_.reset();
}
