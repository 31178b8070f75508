#pragma once
// The one source of zip archives for the envelope reader and the update
// steps (see IUnzipFactory.h). Stateless, so any thread may use it.
#include <memory>
#include <string>

#include "contracts/IUnzipFactory.h"
#include "vek/base/VekDeleter.h"

class UnzipFactory : public IUnzipFactory, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IUnzipFactory> CreateInstance();

    // Unzip::CreateInstance with the same path: never empty, throws the zip
    // reader's "Opening zip file failed : " followed by the path.
    std::shared_ptr<IUnzip> CreateUnzipInstance(const std::wstring& archivePath) override;

    void DeleteInstance() override;

private:
    UnzipFactory() = default;
    ~UnzipFactory() override = default;
};
