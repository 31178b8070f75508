#pragma once
// Makes folder listers. Each finder is used by one thread at a time.
#include <memory>

#include "vek/files/IVekFileFinder.h"

class VekFileFinderFactory {
public:
    // Never returns an empty pointer; the finder is not searching.
    static std::shared_ptr<IVekFileFinder> CreateInstance();
};
