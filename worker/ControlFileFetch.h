#pragma once
// The start-up fetch of the update control file, on a thread of its own so
// that a slow update server holds up neither drive scanning nor the board
// link. The fetch has an overall deadline besides the download's stall limit:
// a server that trickles bytes just fast enough never stalls. Past the
// deadline the download is given up and the fetch goes on with the cached
// envelope, as for any failed download.
//
// Threading: construct, Think, take and destroy on one thread (the
// worker's). The fetch thread logs through the worker (which locks) and
// touches nothing else of it. Destroying a fetch cancels its download and
// joins its thread, which the download notices within one wait slice.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "vek/threads/vek_thread.h"
#include "worker/EnvelopeDownload.h"

class ICtrlFile;

class ControlFileFetch {
public:
    // Starts the thread at once. services.cancel and services.timedOut are
    // the fetch's own and are replaced.
    ControlFileFetch(const EnvelopeDownload::Services& services, const std::string& url, uint32_t deadlineMs);
    ~ControlFileFetch();
    ControlFileFetch(const ControlFileFetch&) = delete;
    ControlFileFetch& operator=(const ControlFileFetch&) = delete;

    // Gives up the download once the deadline has passed; true once the
    // fetch is over.
    bool Think();
    // Only once Think() answered true: the control file, or empty when none
    // could be had (the reason is in the log).
    std::shared_ptr<ICtrlFile> TakeResult();

private:
    static void* Entry(void* fetch);
    void Run();

    EnvelopeDownload::Services services_;
    const std::string url_;
    const uint32_t deadlineMs_;
    const uint32_t start_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> timedOut_{false};
    std::atomic<bool> finished_{false};
    std::shared_ptr<ICtrlFile> result_;
    vek_thread_handle thread_ = nullptr;
    bool started_ = false;
};
