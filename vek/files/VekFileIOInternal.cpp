/*
 * Forwards each interface call to the static VekFileIO function of the same name, so exceptions
 * thrown there reach the caller unchanged.
 */
#include "vek/files/VekFileIOInternal.h"

#include "vek/files/VekFileIO.h"

std::shared_ptr<IVekFileIO> VekFileIOInternal::CreateInstance() {
    // The private destructor rules out shared_ptr's default delete, hence the deleter passed here.
    return std::shared_ptr<IVekFileIO>(new VekFileIOInternal(), VekDeleter::deleter());
}

void VekFileIOInternal::DeleteInstance() { delete this; }

bool VekFileIOInternal::FileExists(const std::wstring& path) { return VekFileIO::FileExists(path); }

void VekFileIOInternal::MkDir(const std::wstring& path) { VekFileIO::MkDir(path); }

void VekFileIOInternal::RmDir(const std::wstring& path) { VekFileIO::RmDir(path); }

uint64_t VekFileIOInternal::GetFreeBytes(const std::wstring& folder) { return VekFileIO::GetFreeBytes(folder); }

void VekFileIOInternal::Delete(const std::wstring& path) { VekFileIO::Delete(path); }
