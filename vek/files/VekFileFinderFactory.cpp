/*
 * Lets callers get a folder lister without naming its concrete class.
 */
#include "vek/files/VekFileFinderFactory.h"

#include "vek/files/VekFileFinder.h"

std::shared_ptr<IVekFileFinder> VekFileFinderFactory::CreateInstance() { return VekFileFinder::GetInstance(); }
