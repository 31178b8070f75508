#pragma once
// See IUpdaterUtilHelper.h for the contract.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "updater/IUpdaterUtilHelper.h"
#include "vek/base/VekDeleter.h"

class ITimer;
class IUpdaterUtil;
class IWorker;

class UpdaterUtilHelper : public IUpdaterUtilHelper, public VekDeleter {
public:
    // None of the services is owned. Never returns an empty pointer; throws
    // only std::bad_alloc.
    static std::shared_ptr<IUpdaterUtilHelper> CreateInstance(ITimer* timer, IUpdaterUtil* util, IWorker* worker);

    std::list<std::wstring> GetKorvidDrivePathsThatNeedUpdate() override;
    void InvalidateUpdatableDrivesCache() override;

    void DeleteInstance() override;

private:
    UpdaterUtilHelper(ITimer* timer, IUpdaterUtil* util, IWorker* worker);
    ~UpdaterUtilHelper() override = default;

    ITimer* timer_;
    IUpdaterUtil* util_;
    IWorker* worker_;
    uint32_t lastRefresh_ = 0;
    // Whether driveList_ holds a computed answer, so that a clock value near
    // 0 cannot pass an empty list off as fresh.
    bool computed_ = false;
    std::list<std::wstring> driveList_;
};
