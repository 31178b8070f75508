/*
 * Runs one work function on its own thread and publishes the outcome through atomics. Start
 * creates the object and its thread, ThreadEntry runs the work and sets finished_ last, and the
 * result getters read succeeded_ and error_ only after seeing that flag. Progress and the stop
 * request are relaxed values, since no other data is read on the strength of them.
 */
#include "updater/BackgroundJob.h"

#include <exception>
#include <stdexcept>

namespace {

constexpr double kScale = 1000000.0;

}  // namespace

std::shared_ptr<BackgroundJob> BackgroundJob::Start(Work work) {
    std::shared_ptr<BackgroundJob> job(new BackgroundJob(std::move(work)), VekDeleter::deleter());
    if (!vek_create_thread(&job->thread_, ThreadEntryStatic, job.get())) {
        // The throw destroys the job, and with a null handle the destructor's Wait returns at
        // once.
        job->thread_ = nullptr;
        throw std::runtime_error("Unable to start a background thread");
    }
    return job;
}

BackgroundJob::BackgroundJob(Work work) : work_(std::move(work)) {}

BackgroundJob::~BackgroundJob() {
    Stop();
    Wait();
}

void BackgroundJob::DeleteInstance() { delete this; }

void* BackgroundJob::ThreadEntryStatic(void* job) {
    static_cast<BackgroundJob*>(job)->ThreadEntry();
    return nullptr;
}

void BackgroundJob::ThreadEntry() {
    try {
        work_(*this);
        succeeded_ = true;
        progress_.store(static_cast<uint32_t>(kScale), std::memory_order_relaxed);
    } catch (const std::exception& e) {
        error_ = e.what();
        // A work that fails without a text still fails visibly.
        if (error_.empty()) error_ = "Background work failed";
    } catch (...) {
        error_ = "Background work failed";
    }
    finished_.store(true, std::memory_order_release);
}

bool BackgroundJob::IsFinished() const { return finished_.load(std::memory_order_acquire); }

bool BackgroundJob::Succeeded() const { return IsFinished() && succeeded_; }

std::string BackgroundJob::GetError() const { return IsFinished() ? error_ : std::string(); }

double BackgroundJob::GetProgress() const { return progress_.load(std::memory_order_relaxed) / kScale; }

void BackgroundJob::Stop() { stop_.store(true, std::memory_order_relaxed); }

void BackgroundJob::Wait() {
    if (!thread_) return;
    // Cleared only after a successful wait, so the destructor's Wait does not wait again on a
    // thread already waited for.
    if (vek_wait_thread(thread_)) thread_ = nullptr;
}

bool BackgroundJob::ShouldStop() { return stop_.load(std::memory_order_relaxed); }

void BackgroundJob::SetProgress(double progress) {
    // Written as a negated test so that NaN also becomes 0 before the integer conversion; 0.25 is
    // stored as 250000.
    if (!(progress > 0)) progress = 0;
    if (progress > 1) progress = 1;
    progress_.store(static_cast<uint32_t>(progress * kScale), std::memory_order_relaxed);
}
