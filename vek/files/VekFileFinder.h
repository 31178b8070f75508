#pragma once
// IVekFileFinder over the platform listing of vek_file.h. A search stays
// open from a StartFileFind that found an entry until the next
// StartFileFind, Shutdown or destruction.
#include <memory>
#include <string>

#include "vek/files/IVekFileFinder.h"
#include "vek/base/VekDeleter.h"

struct vek_find;

class VekFileFinder : public IVekFileFinder, public VekDeleter {
public:
    // Never returns an empty pointer; the finder is not searching.
    static std::shared_ptr<IVekFileFinder> GetInstance();

    std::shared_ptr<IVekFindResult> StartFileFind(const std::wstring& folder) override;
    std::shared_ptr<IVekFindResult> NextFileFind() override;
    void Shutdown();
    void DeleteInstance() override;

    VekFileFinder(const VekFileFinder&) = delete;
    VekFileFinder& operator=(const VekFileFinder&) = delete;

private:
    VekFileFinder() = default;
    ~VekFileFinder() override;

    vek_find* search_ = nullptr;
    bool searching_ = false;
};
