/*
 * Walks one folder at a time through a vek_find handle that the finder owns. StartFileFind drops
 * the old handle, opens a new one and lets NextFileFind fetch the first entry, so both calls share
 * the same filtering.
 */
#include "vek/files/VekFileFinder.h"

#include "vek/files/VekFindResult.h"
#include "vek/files/vek_file.h"

namespace {

bool IsDotEntry(const std::wstring& name) { return name == L"." || name == L".."; }

}  // namespace

std::shared_ptr<IVekFileFinder> VekFileFinder::GetInstance() {
    return std::shared_ptr<IVekFileFinder>(new VekFileFinder(), VekDeleter::deleter());
}

VekFileFinder::~VekFileFinder() { Shutdown(); }

void VekFileFinder::DeleteInstance() { delete this; }

void VekFileFinder::Shutdown() {
    vek_find_close(search_);
    search_ = nullptr;
    searching_ = false;
}

std::shared_ptr<IVekFindResult> VekFileFinder::StartFileFind(const std::wstring& folder) {
    Shutdown();
    search_ = vek_find_open(folder);
    searching_ = search_ != nullptr;
    // If the open failed, searching_ is false and this gives an empty result without touching the
    // null handle.
    std::shared_ptr<IVekFindResult> first = NextFileFind();
    // Nothing found means no search stays open.
    if (!first) Shutdown();
    return first;
}

std::shared_ptr<IVekFindResult> VekFileFinder::NextFileFind() {
    if (!searching_) return nullptr;
    std::wstring name;
    bool directory = false;
    // With entries ".", ".." and "a", the third pass returns "a".
    while (vek_find_next(search_, name, directory)) {
        if (!IsDotEntry(name)) return VekFindResult::GetInstance(name, directory);
    }
    return nullptr;
}
