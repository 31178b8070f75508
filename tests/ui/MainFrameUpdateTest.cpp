// The window's update drawer, install gauge and status line over a scripted
// drawer model and updater, and the window closing itself for a restart.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "support/EnvGuard.h"
#include "updater/UpdateDrawer.h"
#include "updater/UpdaterState.h"

namespace {

using korvid_test::Utf8;

class MainFrameUpdateTest : public korvid_test::MainFrameFixture {
protected:
    wxSize PictureSize(const char* name) {
        wxImage image(wxString::FromUTF8(KORVID_SOURCE_DIR "/resources/manager_pics/") + name);
        return image.GetSize();
    }
};

TEST_F(MainFrameUpdateTest, DrawerShowsTheModelsTextPictureAndButton) {
    drawer_.visible = true;
    drawer_.text = "Korvid Manager update is available.  One or more Korvid drives can be updated.";
    auto& frame = Frame();
    EXPECT_TRUE(frame.m_updateDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), drawer_.text);
    EXPECT_TRUE(frame.m_updateAllButton->IsEnabled());
    EXPECT_FALSE(frame.m_installPanel->IsShown());
    EXPECT_EQ(frame.m_updateExpandBitmap->GetBitmap().GetSize(), PictureSize("collapsed.png"));

    drawer_.expanded = true;
    drawer_.text =
        "Korvid Manager is at v1.0.25 and can be updated to v1.0.26\nThe Korvid drive at /m & k can be "
        "updated.\n";
    drawer_.buttonEnabled = false;
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), drawer_.text);
    EXPECT_FALSE(frame.m_updateAllButton->IsEnabled());
    EXPECT_EQ(frame.m_updateExpandBitmap->GetBitmap().GetSize(), PictureSize("expanded.png"));

    drawer_.visible = false;
    frame.Pass();
    EXPECT_FALSE(frame.m_updateDrawer->IsShown());
}

// Each of the values the drawer compares brings a redraw on its own; with
// none of them changed the drawer is left as it is.
TEST_F(MainFrameUpdateTest, DrawerIsRedrawnOnlyWhenAValueChanged) {
    drawer_.visible = true;
    drawer_.text = "Korvid Manager update is available.  ";
    auto& frame = Frame();
    frame.Pass();
    const wxString untouched = "left as it was";
    frame.m_updateText->SetLabelText(untouched);
    frame.Pass();
    EXPECT_EQ(frame.m_updateText->GetLabelText(), untouched);

    struct Case {
        const char* name;
        void (*change)(korvid_test::FakeUpdateDrawer&);
    };
    const Case cases[] = {
        {"text", [](korvid_test::FakeUpdateDrawer& d) { d.text += "x"; }},
        {"visible", [](korvid_test::FakeUpdateDrawer& d) { d.visible = !d.visible; }},
        {"expanded", [](korvid_test::FakeUpdateDrawer& d) { d.expanded = !d.expanded; }},
        {"button", [](korvid_test::FakeUpdateDrawer& d) { d.buttonEnabled = !d.buttonEnabled; }},
        {"installing", [](korvid_test::FakeUpdateDrawer& d) { d.installing = !d.installing; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.m_updateText->SetLabelText(untouched);
        c.change(drawer_);
        frame.Pass();
        EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), drawer_.text);
    }
}

TEST_F(MainFrameUpdateTest, GaugeShowsWholePercentsCutOff) {
    drawer_.visible = true;
    drawer_.installing = true;
    auto& frame = Frame();
    frame.Pass();
    EXPECT_TRUE(frame.m_installPanel->IsShown());
    const std::pair<double, int> cases[] = {
        {0.0, 0}, {0.5, 50}, {0.999, 99}, {0.01, 1}, {1.0, 100}, {1.5, 100}, {-0.25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        drawer_.progress = c.first;
        frame.Pass();
        EXPECT_EQ(frame.m_installGauge->GetValue(), c.second);
    }

    drawer_.installing = false;
    frame.Pass();
    EXPECT_FALSE(frame.m_installPanel->IsShown());
}

// The drive software downloading by itself, with the manager up to date:
// the drawer shows what downloads and the gauge how far it is, and both go
// when it is done.
TEST_F(MainFrameUpdateTest, ADownloadOfTheDriveSoftwareShowsItsProgress) {
    drawer_.downloadText = "Downloading the Korvid drive software: 42%";
    drawer_.progress = 0.429;
    drawer_.buttonEnabled = false;
    auto& frame = Frame();
    frame.Pass();
    EXPECT_TRUE(frame.m_updateDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), drawer_.downloadText);
    EXPECT_TRUE(frame.m_installPanel->IsShown());
    EXPECT_EQ(frame.m_installGauge->GetValue(), 42);

    drawer_.downloadText = "Downloading the Korvid drive software: 43%";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), drawer_.downloadText);

    drawer_.downloadText.clear();
    frame.Pass();
    EXPECT_FALSE(frame.m_updateDrawer->IsShown());
    EXPECT_FALSE(frame.m_installPanel->IsShown());
}

TEST_F(MainFrameUpdateTest, StatusLineWordsTheLauncherStatus) {
    struct Case {
        const char* name;
        UpdateStatus launcher;
        bool idsLoaded;
        bool drive;
        const char* text;
    };
    const Case cases[] = {
        {"Checking", UPDATE_STATUS_CHECKING, false, true, "Checking"},
        // The start-up downloads are over and no control file came: not
        // from the server, not from the cache.
        {"ServerUnreachable", UPDATE_STATUS_CHECKING, true, true, "Update server unreachable"},
        {"IdsMissing", UPDATE_STATUS_UNAVAILABLE, false, true, "Downloading"},
        {"NoDrive", UPDATE_STATUS_UNAVAILABLE, true, false, "Discovering"},
        {"Ready", UPDATE_STATUS_UNAVAILABLE, true, true, "Ready"},
        {"InstalledIdsMissing", UPDATE_STATUS_INSTALLED, false, false, "Downloading"},
        {"InstalledReady", UPDATE_STATUS_INSTALLED, true, true, "Ready"},
        {"Available", UPDATE_STATUS_AVAILABLE, true, true, "Working"},
        {"Downloading", UPDATE_STATUS_DOWNLOADING, true, true, "Working"},
        {"Downloaded", UPDATE_STATUS_DOWNLOADED, true, true, "Something went horribly wrong"},
        {"Installing", UPDATE_STATUS_INSTALLING, true, true, "Something went horribly wrong"},
        {"Error", UPDATE_STATUS_ERROR, true, true, "Something went horribly wrong"},
    };
    korvid_test::EnvGuard server("KORVID_UPDATE_SERVER", "127.0.0.1:1");
    auto& frame = Frame();
    EXPECT_TRUE(frame.m_statusPanel->IsShown());
    EXPECT_EQ(Utf8(frame.m_statusText->GetLabelText()), "Checking");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updater_.launcher = c.launcher;
        worker_.idsLoaded = c.idsLoaded;
        worker_.drives.clear();
        if (c.drive) worker_.AddDrive(L"/media/korvid", {});
        frame.Pass();
        EXPECT_TRUE(frame.m_statusPanel->IsShown());
        EXPECT_EQ(Utf8(frame.m_statusText->GetLabelText()), c.text);
    }
}

// Without an update server there is nothing to be unreachable: the status
// line names the setting instead (this build's default is a placeholder).
TEST_F(MainFrameUpdateTest, StatusLineSaysWhenNoUpdateServerIsSet) {
    korvid_test::EnvGuard server("KORVID_UPDATE_SERVER", std::nullopt);
    auto& frame = Frame();
    updater_.launcher = UPDATE_STATUS_CHECKING;
    worker_.idsLoaded = true;
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_statusText->GetLabelText()), "No update server is set (KORVID_UPDATE_SERVER)");
}

// "Update all" goes grey at the press; the model decides on the next pass,
// also when the press had nothing to start.
TEST_F(MainFrameUpdateTest, UpdateAllIsDisabledAtOnceAndAsksTheModel) {
    drawer_.visible = true;
    auto& frame = Frame();
    frame.Pass();
    korvid_test::ClickOn(frame.m_updateAllButton);
    EXPECT_EQ(drawer_.updateClicks, 1);
    EXPECT_FALSE(frame.m_updateAllButton->IsEnabled());
    korvid_test::ClickOn(frame.m_updateAllButton);
    EXPECT_EQ(drawer_.updateClicks, 1);

    frame.Pass();
    EXPECT_TRUE(frame.m_updateAllButton->IsEnabled());
}

TEST_F(MainFrameUpdateTest, ExpandPictureAndCancelGoToTheModel) {
    drawer_.visible = true;
    auto& frame = Frame();
    frame.Pass();
    korvid_test::ClickOn(frame.m_updateExpandBitmap);
    EXPECT_EQ(drawer_.expandClicks, 1);
    frame.Pass();
    EXPECT_EQ(frame.m_updateExpandBitmap->GetBitmap().GetSize(), PictureSize("expanded.png"));

    drawer_.installing = true;
    frame.Pass();
    korvid_test::ClickOn(frame.m_cancelInstallButton);
    EXPECT_EQ(drawer_.cancelClicks, 1);
}

// "Cancel" through the real drawer model reaches the updater, which stops
// what is under way (its own tests show the files going and the offer
// coming back).
TEST_F(MainFrameUpdateTest, CancelStopsTheUpdatersInstall) {
    std::shared_ptr<IUpdaterState> state = UpdaterState::CreateInstance();
    std::shared_ptr<IUpdateDrawer> model = UpdateDrawer::GetInstance(&updater_, state.get(), &config_);
    drawerService_ = model.get();
    auto& frame = Frame();
    frame.Pass();
    korvid_test::ClickOn(frame.m_cancelInstallButton);
    EXPECT_EQ(updater_.cancels, 1);
    EXPECT_TRUE(worker_.logged.empty());
}

// After a drive update the drawer says which drive was updated for a few
// seconds, although the model has nothing more to show, then hides.
TEST_F(MainFrameUpdateTest, AnUpdatedDriveIsNamedForAFewSeconds) {
    drawer_.visible = true;
    drawer_.text = "One or more Korvid drives can be updated.";
    auto& frame = Frame();
    frame.Pass();
    drawer_.visible = false;
    drawer_.text = "";
    updater_.updatedDrives = {L"/media/korvid/"};
    frame.Pass();
    EXPECT_TRUE(frame.m_updateDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()),
              "The Korvid drive at /media/korvid/ was updated.  It can be removed once it has been ejected.");

    frame.clock += UpdateDrawerView::kNoticeMs - 2 * MainFrame::kPollIntervalMs;
    frame.Pass();
    EXPECT_TRUE(frame.m_updateDrawer->IsShown());
    frame.Pass();
    EXPECT_FALSE(frame.m_updateDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), "");
}

TEST_F(MainFrameUpdateTest, TheUpdaterAdvancesOnEveryTickThePassOnlyEvery50Ms) {
    auto& frame = Frame();
    const int before = updater_.thinks;
    const int readsBefore = drawer_.textReads;
    frame.Notify();
    frame.Notify();
    EXPECT_EQ(updater_.thinks, before + 2);
    EXPECT_EQ(drawer_.textReads, readsBefore);
    frame.Pass();
    EXPECT_EQ(updater_.thinks, before + 3);
    EXPECT_GT(drawer_.textReads, readsBefore);
}

TEST_F(MainFrameUpdateTest, ClosesItselfWhenTheModelAsksForARestart) {
    auto& frame = Frame();
    frame.Show();
    drawer_.restart = true;
    frame.clock += MainFrame::kPollIntervalMs - 1;
    frame.Notify();
    korvid_test::PumpEvents();
    ASSERT_TRUE(FrameAlive());
    EXPECT_TRUE(frame.IsShown());

    frame.Pass();
    EXPECT_TRUE(korvid_test::PumpEventsUntil([&] { return !FrameAlive(); }));
}

// A failing updater costs only the update areas: the error is shown and the
// drives are still listed in the same pass.
TEST_F(MainFrameUpdateTest, AnUpdaterErrorDoesNotStopTheRestOfThePass) {
    auto& frame = Frame();
    updater_.statusError = "Invalid JSON cast";
    worker_.AddDrive(L"/media/korvid", {{L"a.ldimg", "A"}});
    frame.Pass();
    EXPECT_EQ(worker_.logged, std::vector<std::string>{"Invalid JSON cast"});
    EXPECT_EQ(SideBar().size(), 1u);
    frame.Pass();
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
}

}  // namespace
