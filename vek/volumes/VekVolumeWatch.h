#pragma once
// Hears the system announce that a volume was mounted or went away, so that
// a drive shows (or leaves) the moment it arrives instead of at the next
// poll. On Linux the mount table itself signals a change
// (/proc/self/mountinfo is pollable); on Windows a hidden window of its own
// thread receives the system's WM_DEVICECHANGE broadcasts. Nothing says which
// volume changed: the caller lists its candidate roots again, which is cheap,
// and reads only the drives that are new.
//
// Threading: TakeChange may be called from any one thread at a time.
// Errors: nothing throws; GetInstance answers an empty pointer when the
// system offers no such signal, and the caller keeps polling.
#include <memory>

#include "vek/base/VekDeleter.h"

class VekVolumeWatch : public VekDeleter {
public:
    // A new watch, listening from now on; empty when none can be had.
    static std::shared_ptr<VekVolumeWatch> GetInstance();

    // True when a volume came or went since the previous call (or since the
    // watch was made); never blocks. Several changes in a row may answer
    // true only once.
    virtual bool TakeChange() = 0;

protected:
    ~VekVolumeWatch() override = default;
};
