#pragma once
// Owns the program's one background thread and the device-side state the
// window shows. The thread starts in the constructor and is joined by the
// destructor, which waits for the current task to return: it is never
// cancelled. Standard exceptions escaping a task are logged, never thrown
// out of the thread.
#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "vek/VekDeleter.h"
#include "vek/VekThreadMutex.h"
#include "vek/vek_thread.h"
#include "worker/IWorker.h"

class IConfig;
class IFileUtil;
class IPolicyFactory;
class IUnzipFactory;

class Worker : public IWorker, public VekDeleter {
public:
    // Never returns an empty pointer; the worker thread is running when it
    // returns.
    static std::shared_ptr<IWorker> GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                                IUnzipFactory* unzipFactory);

    bool DiscAndPlayerIDsSuccessfullyLoaded() override;
    void LogError(const std::string& message) override;
    std::list<std::string> GetErrorLog() override;

    void DeleteInstance() override { delete this; }

private:
    Worker(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory, IUnzipFactory* unzipFactory);
    ~Worker() override;

    static void* ThreadEntryStatic(void* worker);
    void ThreadEntry();
    void StartUpSteps();
    void RunPass();
    bool PeriodicScanDue();
    void DownloadDiscAndPlayerIDs();

    vek_thread_handle thread_ = nullptr;
    std::shared_ptr<VekThreadMutex> mutexOwner_;
    VekThreadMutex* mutex_ = nullptr;
    // Written by the window thread, read by the worker thread.
    std::atomic<bool> quit_{false};
    IConfig* config_;
    IFileUtil* fileUtil_;
    IPolicyFactory* policyFactory_;
    IUnzipFactory* unzipFactory_;
    uint32_t lastScanTime_ = 0;

    // Guarded by mutex_.
    bool idDatabaseLoaded_ = false;
    std::list<std::string> errorLog_;
};
