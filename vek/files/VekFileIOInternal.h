/*
 * Lets code that holds an IVekFileIO pointer reach the static file functions through virtual
 * calls, with no data of its own.
 */
#pragma once
// IVekFileIO over the static VekFileIO operations.
#include <memory>

#include "vek/files/IVekFileIO.h"
#include "vek/base/VekDeleter.h"

class VekFileIOInternal : public IVekFileIO, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<IVekFileIO> CreateInstance();

    bool FileExists(const std::wstring& path) override;
    void MkDir(const std::wstring& path) override;
    void RmDir(const std::wstring& path) override;
    uint64_t GetFreeBytes(const std::wstring& folder) override;
    void Delete(const std::wstring& path) override;
    void DeleteInstance() override;

private:
    VekFileIOInternal() = default;
    // Private, so outside code can neither delete the object nor put one on the stack;
    // DeleteInstance does the deleting.
    ~VekFileIOInternal() override = default;
};
