#include "worker/ControlFileFetch.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "contracts/IWorker.h"
#include "updater/CtrlFile.h"
#include "vek/text/numstr.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/threads/vek_clock.h"
#include "worker/Worker.h"

namespace {

int64_t UnixNow() {
    // Ticks of 100 ns since 1601-01-01, 11644473600 seconds before 1970.
    return static_cast<int64_t>(vek_utc_filetime() / 10000000u) - 11644473600LL;
}

}  // namespace

ControlFileFetch::ControlFileFetch(const EnvelopeDownload::Services& services, const std::string& url,
                                   uint32_t deadlineMs)
    : services_(services), url_(url), deadlineMs_(deadlineMs), start_(VekTimerUtil::RefreshTimer()) {
    services_.cancel = &cancel_;
    services_.timedOut = &timedOut_;
    services_.timedOutMessage = "The update server did not send the update control file within " +
                                std::to_string(deadlineMs / 1000) + " seconds: " + url + ".pk3";
    started_ = vek_create_thread(&thread_, Entry, this);
    if (!started_) {
        if (services_.log) services_.log->LogError("Unable to start the update control file download");
        finished_ = true;
    }
}

ControlFileFetch::~ControlFileFetch() {
    cancel_ = true;
    if (started_) vek_wait_thread(thread_);
}

bool ControlFileFetch::Think() {
    if (finished_) return true;
    if (!timedOut_ && VekTimerUtil::GetElapsedMs(start_) >= deadlineMs_) {
        timedOut_ = true;
        cancel_ = true;
    }
    return false;
}

std::shared_ptr<ICtrlFile> ControlFileFetch::TakeResult() { return std::move(result_); }

void* ControlFileFetch::Entry(void* fetch) {
    static_cast<ControlFileFetch*>(fetch)->Run();
    return nullptr;
}

void ControlFileFetch::Run() {
    // Nothing may leave the thread: every failure is a line of the log, and
    // finished_ is set last whatever happened.
    try {
        const std::string payload = EnvelopeDownload(services_, url_).Run();
        std::shared_ptr<ICtrlFile> ctrlFile = CtrlFile::CreateInstance(payload);
        // A stale file is still the newest the program has: it is used, and
        // the user is told that the server seems stuck on an old one.
        const CtrlFileStamp stamp = CtrlFile::ReadStamp(payload);
        if (stamp.expires != 0 && UnixNow() >= stamp.expires && services_.log) {
            services_.log->LogError("The update control file expired on " + numstr::DateOfUnixSeconds(stamp.expires) +
                                    " (UTC): the update server may be serving an old file, so newer updates may "
                                    "be missing. It is used all the same.");
        }
        result_ = std::move(ctrlFile);
    } catch (const std::exception& e) {
        // A failed download with nothing cached was said once, as it failed.
        if (services_.log && std::string(e.what()) != Worker::kNothingCached) services_.log->LogError(e.what());
    }
    finished_ = true;
}
