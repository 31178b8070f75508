/*
 * Copies an entry's name and folder flag, so a result stays valid after the search moves on or
 * closes.
 */
#include "vek/files/VekFindResult.h"

std::shared_ptr<IVekFindResult> VekFindResult::GetInstance(const std::wstring& name, bool directory) {
    return std::shared_ptr<IVekFindResult>(new VekFindResult(name, directory), VekDeleter::deleter());
}

VekFindResult::VekFindResult(const std::wstring& name, bool directory) : name_(name), directory_(directory) {}

// Valid only because GetInstance creates the object with new.
void VekFindResult::DeleteInstance() { delete this; }

std::wstring VekFindResult::GetName() { return name_; }

bool VekFindResult::IsDirectory() { return directory_; }
