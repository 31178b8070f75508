#pragma once
// One manager per user: two would download into the same cache files at the
// same time. The first start holds a lock in the user's cache folder; a
// later start leaves a request to show the window there and exits once the
// running manager has taken it. The lock is the system's own lock of an open
// file (vek/files/vek_lock.h), never what the file holds: the system drops
// it with a process that ends, however it ends, so neither a crash, nor a
// lock file with anything at all in it, nor a process that happens to have
// an old id blocks the next start. A request nobody takes is removed by the
// start that made it.
//
// Threading: the window thread only. Errors: never throws; a lock that
// cannot be made counts as no other manager running.
#include <wx/string.h>

#include <string>

struct vek_lock;

class SingleInstance {
public:
    // folder: the user's cache folder.
    explicit SingleInstance(const wxString& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another manager of this user holds the lock.
    bool AnotherIsRunning() const;
    // Asks the running manager to show its window; true when it took the
    // request within limitMs.
    bool AskToShow(int limitMs);
    // For the running manager, called now and then: true once for each
    // request to show the window.
    bool TakeShowRequest();
    // Lets a later start become the running manager (at exit, before the
    // manager's update starts it again).
    void Release();

private:
    std::wstring requestPath_;
    vek_lock* lock_ = nullptr;
    bool another_ = false;
};
