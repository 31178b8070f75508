#pragma once
// Which Korvid drives need the launcher archive. The window asks on every
// refresh, so the list is computed at most every 3 seconds. Window thread
// only. Errors of reading the local launcher manifest other than "not
// found" reach the caller.
#include <list>
#include <string>

class IUpdaterUtilHelper {
public:
    // Drive root paths in the worker's order.
    virtual std::list<std::wstring> GetKorvidDrivePathsThatNeedUpdate() = 0;
    // The next request computes the list afresh.
    virtual void InvalidateUpdatableDrivesCache() = 0;

    virtual ~IUpdaterUtilHelper() = default;
};
