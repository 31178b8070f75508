#include "app/SingleInstance.h"

#include <wx/utils.h>

#include "vek/files/vek_file.h"
#include "vek/files/vek_lock.h"

namespace {

// The user's name keeps the lock per user also where several users share
// one cache folder.
std::wstring LockName() { return (L"korvid-manager-" + wxGetUserId() + L".lock").ToStdWstring(); }

constexpr int kPollMs = 50;

// Anything at the name counts as a request, a link too; removing it never
// follows a link.
bool RequestExists(const std::wstring& path) { return vek_is_link(path) || vek_file_exists(path); }

}  // namespace

SingleInstance::SingleInstance(const wxString& folder)
    : requestPath_((folder + "/korvid-manager.show").ToStdWstring()) {
    const std::wstring lockPath = (folder + "/").ToStdWstring() + LockName();
    vek_lock_result taken = vek_lock_take(lockPath, &lock_);
    // A link at the lock's name is never followed; it is replaced by the
    // file the lock needs, or both starts would count as the only one.
    if (taken == VEK_LOCK_FAILED && vek_is_link(lockPath) && vek_delete(lockPath))
        taken = vek_lock_take(lockPath, &lock_);
    if (taken == VEK_LOCK_FAILED) return;
    another_ = taken == VEK_LOCK_HELD;
    // Ours alone now: a request left from before was never taken.
    if (!another_ && RequestExists(requestPath_)) vek_delete(requestPath_);
}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::AnotherIsRunning() const { return another_; }

bool SingleInstance::AskToShow(int limitMs) {
    // Whatever stands at the name goes first and the request is made anew,
    // so that a link planted there is never written through.
    if (vek_is_link(requestPath_)) vek_delete(requestPath_);
    vek_io* request = vek_open(requestPath_, VEK_OPEN_CREATE_NEW);
    // An earlier request still waiting is as good as this one.
    if (!request && !vek_file_exists(requestPath_)) return false;
    vek_close(request);
    for (int waited = 0; waited < limitMs; waited += kPollMs) {
        if (!RequestExists(requestPath_)) return true;
        wxMilliSleep(kPollMs);
    }
    // Taken in the last moment, or never: either way it must not stay for
    // a later manager to find.
    return !RequestExists(requestPath_) || !vek_delete(requestPath_);
}

bool SingleInstance::TakeShowRequest() {
    if (!lock_ || !RequestExists(requestPath_)) return false;
    return vek_delete(requestPath_);
}

void SingleInstance::Release() {
    vek_lock_release(lock_);
    lock_ = nullptr;
}
