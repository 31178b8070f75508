#pragma once
// IFileUtil over real files for tests and benchmarks whose programs do not
// link the app library (which holds the application's own one). The folders
// are what the test gives; an empty one fails as the application's does when
// it cannot find or make it. A hook runs inside FileExists, so that a test
// can act while a scanning pass is under way.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "contracts/IFileUtil.h"
#include "vek/files/vek_file.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_utf8.h"

namespace korvid_test {

class RealFileUtil : public IFileUtil {
public:
    using Hook = std::function<void(const std::wstring& path)>;

    RealFileUtil() = default;
    explicit RealFileUtil(std::wstring cache) : cacheDir(std::move(cache)) {}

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
    bool FileExists(const std::wstring& path) override {
        Hook hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook) hook(path);
        return vek_file_exists(path);
    }
    std::wstring GetCurrentDir() override {
        if (currentDir.empty()) throw std::runtime_error("GetCurrentDir failed");
        return currentDir;
    }
    std::wstring GetCacheDir() override {
        if (cacheDir.empty()) throw std::runtime_error("Could not create Korvid cache folder");
        return cacheDir;
    }

    void SetHook(Hook hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }

    // Set before the file utility is handed to anything that runs a thread.
    std::wstring cacheDir;
    std::wstring currentDir;

private:
    std::mutex mutex_;
    Hook hook_;
};

}  // namespace korvid_test
