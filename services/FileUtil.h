/*
 * Serves file operations through IFileUtil, handing the work to the stream factory, the file
 * helpers and CacheDir and keeping no fields of its own. ReadFile reads through Open and so
 * follows its rules, while Create removes an existing file first.
 */
#pragma once
// See IFileUtil.h for the contract.
#include <memory>
#include <string>

#include "contracts/IFileUtil.h"
#include "vek/base/VekDeleter.h"

class FileUtil : public IFileUtil, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IFileUtil> CreateInstance();

    std::shared_ptr<IBlockingStream> Create(const std::wstring& path) override;
    std::shared_ptr<IBlockingStream> Open(const std::wstring& path) override;
    std::string ReadFile(const std::wstring& path) override;
    void Delete(const std::wstring& path) override;
    bool FileExists(const std::wstring& path) override;
    std::wstring GetCurrentDir() override;
    std::wstring GetCacheDir() override;

    void DeleteInstance() override;

private:
    FileUtil() = default;
    ~FileUtil() override = default;
};
