#pragma once
#include <memory>

#include "vek/IVekFileFinder.h"

class VekFileFinderFactory {
public:
    // Never returns an empty pointer; the finder is not searching.
    static std::shared_ptr<IVekFileFinder> CreateInstance();
};
