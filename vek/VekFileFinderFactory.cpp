/*
 * Hands creation to VekFileFinder and returns the result as IVekFileFinder.
 */
#include "vek/VekFileFinderFactory.h"

#include "vek/VekFileFinder.h"

std::shared_ptr<IVekFileFinder> VekFileFinderFactory::CreateInstance() { return VekFileFinder::GetInstance(); }
