#pragma once
// IFileUtil over real files (the application's own one lives in the app
// library, which worker tests do not link), with a hook that runs inside
// FileExists so a test can act while a scanning pass is under way.
#include <functional>
#include <mutex>
#include <stdexcept>

#include "app/IFileUtil.h"
#include "vek/StreamHelpers.h"
#include "vek/VekFileStreamFactory.h"
#include "vek/vek_file.h"
#include "vek/vekm_utf8.h"

namespace korvid_test {

class TestFileUtil : public IFileUtil {
public:
    using Hook = std::function<void(const std::wstring& path)>;

    std::shared_ptr<IBlockingStream> Create(const std::wstring& path) override {
        vek_delete(path);
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_CREATE_NEW);
    }
    std::shared_ptr<IBlockingStream> Open(const std::wstring& path) override {
        return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
    }
    std::string ReadFile(const std::wstring& path) override {
        return StreamHelpers::StreamToString(Open(path).get());
    }
    void Delete(const std::wstring& path) override {
        if (!vek_delete(path)) throw std::runtime_error("Delete failed:" + vekm::ToUTF8Ex(path));
    }
    bool FileExists(const std::wstring& path) override {
        Hook hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook) hook(path);
        return vek_file_exists(path);
    }
    std::wstring GetCurrentDir() override { throw std::runtime_error("GetCurrentDir failed"); }
    std::wstring GetCacheDir() override { throw std::runtime_error("Could not create Korvid cache folder"); }

    void SetHook(Hook hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }

private:
    std::mutex mutex_;
    Hook hook_;
};

}  // namespace korvid_test
