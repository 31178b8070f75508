// Threads on Windows. _beginthreadex rather than CreateThread, so that the
// C runtime sets up its per-thread state for the new thread.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <process.h>

#include <new>

#include "vek/threads/vek_thread.h"

struct vek_thread_impl {
    HANDLE thread;
};

namespace {

// What the new thread runs; it owns this record and frees it first.
struct Start {
    vek_thread_entry entry;
    void* argument;
};

unsigned __stdcall Trampoline(void* raw) {
    Start start = *static_cast<Start*>(raw);
    delete static_cast<Start*>(raw);
    start.entry(start.argument);
    return 0;
}

}  // namespace

bool vek_create_thread(vek_thread_handle* handle, vek_thread_entry entry, void* argument) {
    *handle = nullptr;
    auto* start = new (std::nothrow) Start{entry, argument};
    auto* impl = new (std::nothrow) vek_thread_impl{nullptr};
    if (!start || !impl) {
        delete start;
        delete impl;
        return false;
    }
    // Default stack size, running at once.
    const uintptr_t thread = ::_beginthreadex(nullptr, 0, &Trampoline, start, 0, nullptr);
    if (thread == 0) {
        delete start;
        delete impl;
        return false;
    }
    impl->thread = reinterpret_cast<HANDLE>(thread);
    *handle = impl;
    return true;
}

bool vek_wait_thread(vek_thread_handle handle) {
    if (!handle) return false;
    if (::WaitForSingleObject(handle->thread, INFINITE) != WAIT_OBJECT_0) return false;
    if (!::CloseHandle(handle->thread)) return false;
    delete handle;
    return true;
}
