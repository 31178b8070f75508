/*
 * Gathers nine service pointers so that the updater's constructor takes one argument.
 * CreateInstance allocates the bundle, the constructor copies the pointers without calling any
 * service, and DeleteInstance frees the bundle alone.
 */
#pragma once
// The updater's collaborators handed over in one piece. None is owned: all
// point at the application's services, which outlive the updater.
#include <memory>

#include "vek/base/VekDeleter.h"

// Forward declarations are enough for storing pointers; code that calls a service must include its
// header.
class IConfig;
class IDownloaderFactory;
class IFileUtil;
class IPlatform;
class IUpdaterState;
class IUpdaterUtil;
class IUpdaterUtilHelper;
class IVersion;
class IWorker;

class UpdaterInjected : public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<UpdaterInjected> CreateInstance(IConfig* config, IWorker* worker, IVersion* version,
                                                           IUpdaterUtil* util, IUpdaterUtilHelper* helper,
                                                           IDownloaderFactory* downloaderFactory, IFileUtil* fileUtil,
                                                           IPlatform* platform, IUpdaterState* state) {
        return std::shared_ptr<UpdaterInjected>(
            new UpdaterInjected(config, worker, version, util, helper, downloaderFactory, fileUtil, platform, state),
            VekDeleter::deleter());
    }

    // With constructor and destructor public, a bundle can also live on the stack or inside
    // another object. DeleteInstance must not be called on such a one, because it runs delete on
    // this.
    UpdaterInjected(IConfig* config, IWorker* worker, IVersion* version, IUpdaterUtil* util, IUpdaterUtilHelper* helper,
                    IDownloaderFactory* downloaderFactory, IFileUtil* fileUtil, IPlatform* platform,
                    IUpdaterState* state)
        : config(config),
          worker(worker),
          version(version),
          util(util),
          helper(helper),
          downloaderFactory(downloaderFactory),
          fileUtil(fileUtil),
          platform(platform),
          state(state) {}
    ~UpdaterInjected() override = default;

    void DeleteInstance() override { delete this; }

    // The constructor sets all nine, so these null defaults would matter only to a new constructor
    // that leaves one out.
    IConfig* config = nullptr;
    IWorker* worker = nullptr;
    IVersion* version = nullptr;
    IUpdaterUtil* util = nullptr;
    IUpdaterUtilHelper* helper = nullptr;
    IDownloaderFactory* downloaderFactory = nullptr;
    IFileUtil* fileUtil = nullptr;
    IPlatform* platform = nullptr;
    IUpdaterState* state = nullptr;
};
