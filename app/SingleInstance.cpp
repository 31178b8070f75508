#include "app/SingleInstance.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

// The user's name keeps the lock per user also where the toolkit's lock is
// a system-wide name rather than a file in the given folder.
wxString LockName() { return "korvid-manager-" + wxGetUserId() + ".lock"; }

constexpr int kPollMs = 50;

}  // namespace

SingleInstance::SingleInstance(const wxString& folder)
    : requestPath_(folder + "/korvid-manager.show"), checker_(std::make_unique<wxSingleInstanceChecker>()) {
    // The files come and go under another process's hands: a failure to
    // remove one is expected, not something to show the user.
    wxLogNull quiet;
    if (!checker_->Create(LockName(), folder)) {
        checker_.reset();
        return;
    }
    another_ = checker_->IsAnotherRunning();
    // Ours alone now: a request left from before was never taken.
    if (!another_ && wxFileExists(requestPath_)) wxRemoveFile(requestPath_);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::AnotherIsRunning() const { return checker_ && another_; }

bool SingleInstance::AskToShow(int limitMs) {
    wxLogNull quiet;
    {
        wxFile request;
        if (!request.Create(requestPath_, true)) return false;
    }
    for (int waited = 0; waited < limitMs; waited += kPollMs) {
        if (!wxFileExists(requestPath_)) return true;
        wxMilliSleep(kPollMs);
    }
    // Taken in the last moment, or never: either way it must not stay for
    // a later manager to find.
    return !wxFileExists(requestPath_) || !wxRemoveFile(requestPath_);
}

bool SingleInstance::TakeShowRequest() {
    if (!checker_ || another_ || !wxFileExists(requestPath_)) return false;
    wxLogNull quiet;
    return wxRemoveFile(requestPath_);
}

void SingleInstance::Release() { checker_.reset(); }
