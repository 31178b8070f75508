#include "vek/threads/VekThreadMutex.h"

#include <stdexcept>

std::shared_ptr<VekThreadMutex> VekThreadMutex::GetInstance() {
    std::shared_ptr<VekThreadMutex> m(new VekThreadMutex(), VekDeleter::deleter());
    m->Init();
    return m;
}

void VekThreadMutex::DeleteInstance() { delete this; }

VekThreadMutex::~VekThreadMutex() { Shutdown(); }

bool VekThreadMutex::Init() {
    if (initialised_) return false;
    lock_.emplace();
    initialised_ = true;
    return true;
}

void VekThreadMutex::Shutdown() {
    if (!initialised_) return;
    lock_.reset();
    initialised_ = false;
}

// The count is raised only after the lock is held and lowered before it is
// left, so it is only ever changed by the holder.
void VekThreadMutex::Enter() {
    lock_->lock();
    ++lockCount_;
}

void VekThreadMutex::Leave() {
    --lockCount_;
    lock_->unlock();
}

bool VekThreadMutex::Lock() {
    if (!initialised_) return false;
    Enter();
    return true;
}

void VekThreadMutex::LockEx() {
    if (!Lock()) throw std::runtime_error("Mutex lock failed");
}

bool VekThreadMutex::Unlock() {
    if (!initialised_ || lockCount_ == 0) return false;
    Leave();
    return true;
}

void VekThreadMutex::UnlockEx() {
    if (!Unlock()) throw std::runtime_error("Mutex unlock failed");
}
