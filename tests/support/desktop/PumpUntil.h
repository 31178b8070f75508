#pragma once
// Runs the toolkit's events (window timers among them) until done() holds;
// the limit is only a safety net. For tests that run the real application
// in their own process.
#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <functional>

namespace korvid_test {

inline bool PumpUntil(const std::function<bool()>& done, long limitMs) {
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > limitMs) return done();
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(1);
    }
    return true;
}

}  // namespace korvid_test
