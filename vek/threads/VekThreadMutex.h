#pragma once
// Re-entrant mutex with a lock count. Lock/Unlock report by their result, the
// Ex forms throw std::runtime_error ("Mutex lock failed", "Mutex unlock
// failed"). A mutex that is not initialised (after Shutdown) takes no lock.
// Any thread may call any operation.
#include <memory>
#include <mutex>
#include <optional>

#include "vek/base/VekDeleter.h"

class VekThreadMutex : public VekDeleter {
public:
    // Never returns an empty pointer; the mutex is already initialised.
    static std::shared_ptr<VekThreadMutex> GetInstance();

    void DeleteInstance() override;
    ~VekThreadMutex() override;

    bool Init();
    void Shutdown();
    bool Lock();
    void LockEx();
    bool Unlock();
    void UnlockEx();

    bool IsInitialised() const { return initialised_; }
    int LockCount() const { return lockCount_; }

private:
    VekThreadMutex() = default;

    int lockCount_ = 0;
    bool initialised_ = false;
    std::optional<std::recursive_mutex> lock_;

    friend class VekThreadMutexSafe;
    void Enter();
    void Leave();
};
