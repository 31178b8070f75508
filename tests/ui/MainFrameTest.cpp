/*
 * These tests cover the window as a whole: its title, what it shows on opening, how often it
 * polls, and its answer to settings, menu commands and errors. The title test builds a MainFrame
 * itself; the others take theirs from Frame() and steer it through the scripted worker, the
 * settings and a clock they set by hand. Errors travel one way: they are logged with the worker,
 * and a later pass shows the error drawer.
 */
#include "ui/MainFrame.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "support/Matchers.h"
#include "support/TempDir.h"

namespace {

using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

class MainFrameTest : public MainFrameFixture {};

TEST_F(MainFrameTest, TitleNamesTheVersionAndWarnsOnTheDevelopmentChannel) {
    struct Case {
        QualityEnum quality;
        const char* title;
    };
    for (const Case& c : {Case{QUALITY_STABLE, "Korvid Manager v1.0.25"},
                          Case{QUALITY_DEV, "Korvid Manager v1.0.25 [Using development/unstable builds!]"}}) {
        SCOPED_TRACE(c.title);
        // Set before the window is made, since the title is read straight after construction with
        // no pass in between.
        config_.quality = c.quality;
        MainFrame* frame = new MainFrame(manager_.get(), nullptr, nullptr, version_.get(), &config_, &worker_, nullptr);
        EXPECT_EQ(Utf8(frame->GetTitle()), c.title);
        // Destroy() only queues a top-level window for deletion. The events are pumped so that the
        // old window can go before the next case builds one on the same manager, settings and
        // worker.
        frame->Destroy();
        korvid_test::PumpEvents();
    }
}

TEST_F(MainFrameTest, OpensWithOnlyWhatHasSomethingToShow) {
    // The worker has no drives, boards or errors yet, so the drawers, the table and the board log
    // stay hidden.
    auto& frame = Frame();
    EXPECT_FALSE(frame.m_errorDrawer->IsShown());
    EXPECT_FALSE(frame.m_updateDrawer->IsShown());
    EXPECT_FALSE(frame.m_installPanel->IsShown());
    EXPECT_EQ(korvid_test::Utf8(frame.m_statusText->GetLabelText()), "Checking");
    EXPECT_FALSE(frame.m_discPanel->IsShown());
    EXPECT_FALSE(frame.m_deviceLogPanel->IsShown());
    EXPECT_TRUE(SideBar().empty());
    EXPECT_EQ(SideBarNotes(), std::vector<std::string>{"I am trying to download required data from the internet now."});
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
}

TEST_F(MainFrameTest, PollingPassesRunAtMostEvery50Milliseconds) {
    auto& frame = Frame();
    // A pass reads the error log once, so the number of reads tells how many passes ran.
    const int before = worker_.errorLogReads;
    frame.clock = frame.lastRefresh_ + 49;
    frame.Notify();
    EXPECT_EQ(worker_.errorLogReads, before);
    frame.clock = frame.lastRefresh_ + 50;
    frame.Notify();
    EXPECT_EQ(worker_.errorLogReads, before + 1);
    // The clock has not moved since the pass above, which made this moment the new start of the
    // interval, so no further pass runs.
    frame.Notify();
    EXPECT_EQ(worker_.errorLogReads, before + 1);

    // The clock wraps after about 49.7 days; the throttle does not stall.
    frame.lastRefresh_ = 0xFFFFFFF0u;
    // From 0xFFFFFFF0 it is 16 steps to the wrap and 0x22 is 34 more, so exactly 50 ms have gone
    // by. The elapsed time has to come from an unsigned 32-bit difference; by plain comparison the
    // clock seems to have run backwards.
    frame.clock = 0x22;
    frame.Notify();
    EXPECT_EQ(worker_.errorLogReads, before + 2);
}

TEST_F(MainFrameTest, ShowAdvancedOptionsIsReadFromAndKeptInTheSettings) {
    config_.showAdvanced = true;
    auto& frame = Frame();
    EXPECT_TRUE(frame.m_showAdvancedCheckBox->GetValue());

    // SetValue() sends no event, so the test builds the one a user's click would cause and hands
    // it to the box.
    frame.m_showAdvancedCheckBox->SetValue(false);
    wxCommandEvent event(wxEVT_CHECKBOX, frame.m_showAdvancedCheckBox->GetId());
    event.SetEventObject(frame.m_showAdvancedCheckBox);
    event.SetInt(0);
    frame.m_showAdvancedCheckBox->HandleWindowEvent(event);
    EXPECT_FALSE(config_.showAdvanced);
}

TEST_F(MainFrameTest, OpenDiscFolderFollowsTheSelectedDrive) {
    auto& frame = Frame();
    frame.Pass();
    EXPECT_FALSE(frame.m_menubar->IsEnabled(MainFrameBase::kMenuOpenDiscFolder));
    wxCommandEvent menu(wxEVT_MENU, MainFrameBase::kMenuOpenDiscFolder);
    // Called directly, because a greyed menu item cannot be chosen. The handler has its own check
    // for a missing drive: it opens nothing and logs the reason.
    frame.OnMenuOpen(menu);
    EXPECT_TRUE(frame.openedFolders.empty());
    EXPECT_EQ(worker_.logged,
              std::vector<std::string>{"No USB disk is inserted or worker thread is still gathering data"});

    worker_.AddDrive(L"/media/korvid/", {});
    frame.Pass();
    EXPECT_TRUE(frame.m_menubar->IsEnabled(MainFrameBase::kMenuOpenDiscFolder));
    frame.OnMenuOpen(menu);
    wxCommandEvent button;
    frame.OnOpenDiscFolder(button);
    // The menu item and the button lead to the same place, the disc folder below the selected
    // drive's root.
    EXPECT_EQ(frame.openedFolders, (std::vector<std::wstring>{L"/media/korvid/disc", L"/media/korvid/disc"}));

    frame.openFailure = "Unable to open folder: /media/korvid/disc";
    frame.OnOpenDiscFolder(button);
    frame.Pass();
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
    EXPECT_EQ(worker_.logged.back(), "Unable to open folder: /media/korvid/disc");
}

// The desktop's opener, replaced by a script on PATH that notes its
// arguments and ends with the given status.
TEST_F(MainFrameTest, AnExceptionInAPassGoesToTheErrorDrawer) {
    auto& frame = Frame();
    // A file name beyond what a policy can write makes the table's check
    // of the saved text throw.
    worker_.AddDrive(L"/media/korvid/", {{L"a.ldimg", "A"}}, L"a.ldimg");
    // 0xD800 is half of a surrogate pair. On its own it is no character and has no UTF-8 form, so
    // the conversion fails.
    worker_.drives[L"/media/korvid/"].policy->SetDefaultImageName(std::wstring(1, wchar_t(0xD800)));
    frame.Pass();
    // A second pass, so that the drawer can show what the first one logged. Only the front of the
    // log is compared below, as the same failure may be logged again.
    frame.Pass();
    ASSERT_FALSE(worker_.logged.empty());
    EXPECT_EQ(worker_.logged.front(), "Unable to convert to UTF8");
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
}

}  // namespace
