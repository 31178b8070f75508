/*
 * Wraps pthread_create and pthread_join behind a heap-allocated handle that a successful wait
 * frees.
 */
#include "vek/threads/vek_thread.h"

#include <pthread.h>

struct vek_thread_impl {
    pthread_t thread;
};

bool vek_create_thread(vek_thread_handle* handle, vek_thread_entry entry, void* argument) {
    auto* impl = new vek_thread_impl();
    if (pthread_create(&impl->thread, nullptr, entry, argument) != 0) {
        delete impl;
        *handle = nullptr;
        return false;
    }
    *handle = impl;
    return true;
}

bool vek_wait_thread(vek_thread_handle handle) {
    if (!handle) return false;
    if (pthread_join(handle->thread, nullptr) != 0) return false;
    // A joined pthread_t must not be joined again, so the handle goes with it.
    delete handle;
    return true;
}
