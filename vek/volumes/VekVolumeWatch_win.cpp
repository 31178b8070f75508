// Windows half of VekVolumeWatch: the system broadcasts WM_DEVICECHANGE with
// a volume record when a drive letter arrives or goes. Broadcasts reach
// top-level windows only (a message-only window never sees them), so the
// watch keeps a hidden top-level window on a thread of its own that does
// nothing but pump its messages.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dbt.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vek/volumes/VekVolumeWatch.h"

namespace {

const wchar_t kWindowClass[] = L"KorvidVolumeWatch";

class DeviceChangeWatch : public VekVolumeWatch {
public:
    // False when the window could not be made.
    bool Start() {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
        return window_ != nullptr;
    }

    bool TakeChange() override { return changed_.exchange(false); }

    void DeleteInstance() override { delete this; }

private:
    ~DeviceChangeWatch() override {
        if (window_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (thread_.joinable()) thread_.join();
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<DeviceChangeWatch*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_DEVICECHANGE && self && (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE)) {
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam);
            if (header && header->dbch_devicetype == DBT_DEVTYP_VOLUME) self->changed_ = true;
            return TRUE;
        }
        if (message == WM_CLOSE) {
            ::DestroyWindow(window);
            return 0;
        }
        if (message == WM_DESTROY) {
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(window, message, wparam, lparam);
    }

    void Run() {
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        // A second watch in the same process finds the class registered.
        ::RegisterClassW(&windowClass);
        HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        instance, this);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            window_ = window;
            ready_ = true;
        }
        started_.notify_all();
        if (!window) return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    HWND window_ = nullptr;
    std::atomic<bool> changed_{false};
};

}  // namespace

std::shared_ptr<VekVolumeWatch> VekVolumeWatch::GetInstance() {
    auto* watch = new DeviceChangeWatch();
    std::shared_ptr<VekVolumeWatch> owner(watch, VekDeleter::deleter());
    if (!watch->Start()) return nullptr;
    return owner;
}
