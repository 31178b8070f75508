/*
 * Lets callers get the file service without naming its concrete class.
 */
#include "vek/files/VekFileIOFactory.h"

#include "vek/files/VekFileIOInternal.h"

std::shared_ptr<IVekFileIO> VekFileIOFactory::CreateInstance() { return VekFileIOInternal::CreateInstance(); }
