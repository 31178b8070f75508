#pragma once
// IFileUtil over real files for tests whose programs do not link the app
// library (which holds the application's own one). The folders are left to
// each test's subclass: some hand out temporary ones, some refuse.
#include <memory>
#include <stdexcept>
#include <string>

#include "contracts/IFileUtil.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"

namespace korvid_test {

class RealFileUtil : public IFileUtil {
public:
    std::shared_ptr<IBlockingStream> Create(const std::wstring& path) override {
        // As the application's own: the old entry goes, the file is made new.
        vek_delete(path);
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_CREATE_NEW);
    }
    std::shared_ptr<IBlockingStream> Open(const std::wstring& path) override {
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ_NOLINK);
    }
    std::string ReadFile(const std::wstring& path) override { return StreamHelpers::StreamToString(Open(path).get()); }
    void Delete(const std::wstring& path) override {
        if (!vek_delete(path)) throw std::runtime_error("Delete failed:" + vekm::ToUTF8Ex(path));
    }
    bool FileExists(const std::wstring& path) override { return vek_file_exists(path); }
};

}  // namespace korvid_test
