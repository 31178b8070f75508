#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion in " << func.utf8_str().data() << ": "
                                                 << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

// Window tests give real keyboard and mouse input, which lands on whatever
// window is on top of the display. Test programs that share one display
// therefore take turns: each holds this lock while its windows exist.
class DisplayLock {
public:
    void Acquire() {
#ifndef _WIN32
        const char* display = std::getenv("DISPLAY");
        std::string name = display ? display : "none";
        for (char& c : name) {
            if (c == '/' || c == ':') {
                c = '_';
            }
        }
        const std::string path = "/tmp/korvid-window-tests" + name + ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Without the lock the tests still run; they only lose their turn.
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
#endif
    }

    void Release() {
#ifndef _WIN32
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
#endif
    }

private:
    int fd_ = -1;
};

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        lock_.Acquire();
        // Start-up problems of the toolkit are logged before any window
        // exists; they must reach the test output.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxApp::SetInstance(new TestApp);
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        // A virtual X server resets when its last client leaves, and refuses
        // connections for a moment while it does; the test programs that
        // take turns on it run into that.
        bool started = false;
        for (int attempt = 0; attempt < 10 && !started; ++attempt) {
            if (attempt > 0) {
                wxMilliSleep(200);
                wxApp::SetInstance(new TestApp);
            }
            int argc = 1;
            started = wxEntryStart(argc, argv);
        }
        if (!started) {
            // A failed environment would only mark the tests as skipped.
            std::fprintf(stderr,
                         "the toolkit cannot start: window tests need a display (run them under xvfb-run -a)\n");
            std::exit(1);
        }
        started_ = true;
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxSetAssertHandler(&FailOnToolkitAssert);
        wxInitAllImageHandlers();
    }

    void TearDown() override {
        if (started_) {
            korvid_test::PumpEvents();
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
        lock_.Release();
    }

private:
    DisplayLock lock_;
    bool started_ = false;
};

// Registered before main runs; gtest owns the environment from then on.
const ::testing::Environment* const kWxEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

namespace korvid_test {

void PumpEvents() {
    // Windows closed with Destroy() are deleted on idle; run that too.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs) {
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > limitMs) {
            return done();
        }
        PumpEvents();
        wxMilliSleep(2);
    }
    return true;
}

}  // namespace korvid_test
