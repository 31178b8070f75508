/*
 * Holds a mutex for the life of a shared guard: SafeLock builds the guard, Init takes the lock,
 * and the destructor gives it back through Shutdown.
 */
#include "vek/threads/VekThreadMutexSafe.h"

#include <stdexcept>

std::shared_ptr<VekThreadMutexSafe> VekThreadMutexSafe::SafeLock(VekThreadMutex* mutex) {
    if (!mutex || !mutex->IsInitialised()) return {};
    std::shared_ptr<VekThreadMutexSafe> guard(new VekThreadMutexSafe(mutex), VekDeleter::deleter());
    guard->Init();
    return guard;
}

std::shared_ptr<VekThreadMutexSafe> VekThreadMutexSafe::SafeLockEx(VekThreadMutex* mutex) {
    auto guard = SafeLock(mutex);
    if (!guard) throw std::runtime_error("Safe mutex lock failed");
    return guard;
}

void VekThreadMutexSafe::DeleteInstance() { delete this; }

VekThreadMutexSafe::~VekThreadMutexSafe() { Shutdown(); }

bool VekThreadMutexSafe::Init() {
    holdsLock_ = mutex_->Lock();
    return holdsLock_;
}

void VekThreadMutexSafe::Shutdown() {
    // The mutex may have been shut down or fully unlocked while the guard lived; these tests then
    // skip the Unlock.
    if (holdsLock_ && mutex_->IsInitialised() && mutex_->LockCount() > 0) mutex_->Unlock();
    holdsLock_ = false;
}
