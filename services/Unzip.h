#pragma once
// One zip archive, read through the runtime library's zip reader. See
// IUnzip.h: failures are the reader's, passed through unchanged; one thread
// at a time.
#include <memory>
#include <string>

#include "contracts/IUnzip.h"
#include "vek/zip/IVekUnzip.h"
#include "vek/base/VekDeleter.h"

class Unzip : public IUnzip, public VekDeleter {
public:
    // Opens the archive at once. Never returns an empty pointer; throws
    // "Opening zip file failed : " followed by the path.
    static std::shared_ptr<IUnzip> CreateInstance(const std::wstring& archivePath);

    // Opens the archive again, replacing the reader held so far.
    void Init();

    vek_buf ReadFile(const std::string& name) override;
    void TestAll(IVekZipNotify* notify) override;
    void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) override;
    void ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) override;

    void DeleteInstance() override;

private:
    explicit Unzip(const std::wstring& archivePath) : archivePath_(archivePath) {}
    ~Unzip() override = default;

    std::wstring archivePath_;
    std::shared_ptr<IVekUnzip> archive_;
};
