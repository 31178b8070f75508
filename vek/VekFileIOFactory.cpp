/*
 * Hands creation to VekFileIOInternal and returns the result as IVekFileIO.
 */
#include "vek/VekFileIOFactory.h"

#include "vek/VekFileIOInternal.h"

std::shared_ptr<IVekFileIO> VekFileIOFactory::CreateInstance() { return VekFileIOInternal::CreateInstance(); }
