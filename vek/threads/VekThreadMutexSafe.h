#pragma once
// Scoped hold of a VekThreadMutex, handed out by shared pointer: dropping the
// last reference gives the hold back. The guard never owns the mutex, which
// must outlive it. SafeLockEx throws std::runtime_error "Safe mutex lock
// failed" where SafeLock answers an empty pointer.
#include <memory>

#include "vek/base/VekDeleter.h"
#include "vek/threads/VekThreadMutex.h"

class VekThreadMutexSafe : public VekDeleter {
public:
    static std::shared_ptr<VekThreadMutexSafe> SafeLock(VekThreadMutex* mutex);
    static std::shared_ptr<VekThreadMutexSafe> SafeLockEx(VekThreadMutex* mutex);

    void DeleteInstance() override;

    bool Init();
    void Shutdown();
    bool HoldsLock() const { return holdsLock_; }

private:
    explicit VekThreadMutexSafe(VekThreadMutex* mutex) : mutex_(mutex) {}
    ~VekThreadMutexSafe() override;

    VekThreadMutex* mutex_;
    bool holdsLock_ = false;
};
