#pragma once
// One listed entry: its name and whether it is a folder. Immutable, so any
// thread may read it; nothing throws.
#include <memory>
#include <string>

#include "vek/files/IVekFindResult.h"
#include "vek/base/VekDeleter.h"

class VekFindResult : public IVekFindResult, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<IVekFindResult> GetInstance(const std::wstring& name, bool directory);

    std::wstring GetName() override;
    bool IsDirectory() override;
    void DeleteInstance() override;

private:
    VekFindResult(const std::wstring& name, bool directory);
    ~VekFindResult() override = default;

    std::wstring name_;
    bool directory_;
};
