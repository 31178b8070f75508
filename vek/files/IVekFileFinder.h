#pragma once
// Lists the entries of one folder, one per call, in the platform's order,
// without "." and "..". Every failure shows as an empty result; nothing
// throws. One thread at a time per finder.
#include <memory>
#include <string>

#include "vek/files/IVekFindResult.h"

class IVekFileFinder {
public:
    // Closes any open search, then answers the folder's first entry, or empty
    // when the folder cannot be listed or holds nothing.
    virtual std::shared_ptr<IVekFindResult> StartFileFind(const std::wstring& folder) = 0;
    // The next entry; empty when there are no more or no search is open.
    virtual std::shared_ptr<IVekFindResult> NextFileFind() = 0;
    virtual ~IVekFileFinder() = default;
};
