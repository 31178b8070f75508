#pragma once
// Real files with a hook that runs inside FileExists, so a test can act while
// a scanning pass is under way. Worker tests have no folders to hand out.
#include <functional>
#include <mutex>
#include <stdexcept>

#include "support/RealFileUtil.h"

namespace korvid_test {

class TestFileUtil : public RealFileUtil {
public:
    using Hook = std::function<void(const std::wstring& path)>;

    bool FileExists(const std::wstring& path) override {
        Hook hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook) hook(path);
        return RealFileUtil::FileExists(path);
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
