#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <string>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        wxApp::SetInstance(new TestApp);
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "the toolkit cannot start: window tests need a display "
                                                 "(run them under xvfb-run -a)";
        started_ = true;
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxSetAssertHandler(&FailOnToolkitAssert);
        wxInitAllImageHandlers();
    }

    void TearDown() override
    {
        if (!started_) {
            return;
        }
        korvid_test::PumpEvents();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

private:
    bool started_ = false;
};

// Registered before main runs; gtest owns the environment from then on.
const ::testing::Environment* const kWxEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

namespace korvid_test {

void PumpEvents()
{
    // Windows closed with Destroy() are deleted on idle; run that too.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs)
{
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
