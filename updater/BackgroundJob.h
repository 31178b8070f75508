#pragma once
// One long piece of work of the updater (verifying a download, extracting an
// archive) on a thread of its own, so that the window's tick only looks at
// how it stands and never waits for the disk.
//
// Threading: the owner (the window thread) calls every public operation; the
// work runs on the job's thread and reaches the owner only through
// IJobControl. The work must own copies of everything it uses. Destroying a
// job asks the work to stop and waits for it to end, so a job never outlives
// its owner's records.
//
// Errors: Start throws std::runtime_error "Unable to start a background
// thread". A standard exception thrown by the work is caught on the job's
// thread and kept as the job's error text.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "updater/IJobControl.h"
#include "vek/base/VekDeleter.h"
#include "vek/threads/vek_thread.h"

class BackgroundJob : public IJobControl, public VekDeleter {
public:
    using Work = std::function<void(IJobControl& control)>;

    // Runs work on a new thread at once. Never returns an empty pointer.
    static std::shared_ptr<BackgroundJob> Start(Work work);

    // The work has returned or thrown; its result may be read.
    bool IsFinished() const;
    // Once finished: the work returned normally.
    bool Succeeded() const;
    // Once finished: the text of what the work threw; empty on success.
    std::string GetError() const;
    // 0 to 1, as the work last reported; 1 once it has succeeded.
    double GetProgress() const;
    // Asks the work to stop; it notices at its next check.
    void Stop();
    // Waits for the work to end (at once if it has).
    void Wait();

    bool ShouldStop() override;
    void SetProgress(double progress) override;

    void DeleteInstance() override;

private:
    explicit BackgroundJob(Work work);
    ~BackgroundJob() override;

    static void* ThreadEntryStatic(void* job);
    void ThreadEntry();

    Work work_;
    vek_thread_handle thread_ = nullptr;
    // Millionths, so that the value is one lock-free word on every platform.
    std::atomic<uint32_t> progress_{0};
    std::atomic<bool> stop_{false};
    // Set with release ordering after error_ and succeeded_ are written.
    std::atomic<bool> finished_{false};
    bool succeeded_ = false;
    std::string error_;
};
