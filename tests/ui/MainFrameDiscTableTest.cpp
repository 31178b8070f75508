/*
 * Stages drives and boards in the fixture's worker_, lets the main window draw them, and reads
 * back the disc table, the startup radios, the sidebar and the Save button. Changes made to
 * worker_ or manager_ after the window exists show up at the next frame.Pass(), so the usual order
 * is stage, Frame(), act, pass, check. A startup choice goes straight into the drive's policy
 * object, while savedPolicyText holds what was last written. Save is enabled while those two
 * differ, and the later tests use the same difference to decide whether leaving a drive must ask a
 * question.
 */
#include "ui/MainFrame.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "support/TempDir.h"

namespace {

using korvid_test::DiscRow;
using korvid_test::FindChild;
using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

using Texts = std::vector<std::string>;
using Radios = std::vector<bool>;

// Key into worker_.drives and also the selected path, so the closing slash matters. It sorts
// before /media/other/, which makes it sidebar panel 0 when both are present.
const std::wstring kRoot = L"/media/korvid/";

class MainFrameDiscTableTest : public MainFrameFixture {
protected:
    // The startup disc is the middle one, so a choice of row 0 or row 2 is a real change and row 1
    // is the way back. Calling it again after drives.clear() gives the drive a fresh policy.
    void ThreeImagesSecondAtStartup() {
        worker_.AddDrive(kRoot,
                         {{L"dl.ldimg", "Dragon's Lair"}, {L"sa.ldimg", "Space Ace"}, {L"tm.ldimg", "Thayer's Quest"}},
                         L"sa.ldimg");
    }

    // Looks the drive up on each call, and the [] would add an entry for a drive that has gone.
    // Take the pointer before clearing the drives if it is needed afterwards.
    std::shared_ptr<IPolicy> Policy() { return worker_.drives[kRoot].policy; }
};

TEST_F(MainFrameDiscTableTest, ShowsOneRowPerImageWithTheStartupDiscChosen) {
    ThreeImagesSecondAtStartup();
    auto& frame = Frame();
    EXPECT_TRUE(frame.m_discPanel->IsShown());
    EXPECT_EQ(TableTitles(), (Texts{"File name", "Disc name", "Load when Korvid starts"}));
    const std::vector<DiscRow> rows = TableRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fileName, "dl.ldimg");
    EXPECT_EQ(rows[0].discName, "Dragon's Lair");
    EXPECT_EQ(rows[2].fileName, "tm.ldimg");
    EXPECT_EQ(rows[2].discName, "Thayer's Quest");
    EXPECT_EQ(StartupRadios(), (Radios{false, true, false}));
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());

    // Only the last, empty column takes the extra width.
    EXPECT_EQ(frame.m_discGrid->GetCols(), 4);
    // Columns count from 0: three titled columns take 0 to 2, which leaves index 3 as the filler.
    EXPECT_TRUE(frame.m_discGrid->IsColGrowable(3));
    EXPECT_FALSE(frame.m_discGrid->IsColGrowable(0));
}

TEST_F(MainFrameDiscTableTest, ChoosingADiscEnablesSaveUntilThePolicyMatchesTheDriveAgain) {
    ThreeImagesSecondAtStartup();
    auto& frame = Frame();
    ChooseStartupDisc(2);
    // Checked before the pass, because the choice reaches the policy at once and the controls are
    // compared only after the pass.
    EXPECT_EQ(Policy()->GetDefaultImageName(), L"tm.ldimg");
    frame.Pass();
    EXPECT_EQ(StartupRadios(), (Radios{false, false, true}));
    EXPECT_TRUE(frame.m_saveChangesButton->IsEnabled());

    // Row 1 is what the drive already holds. Save must go by a comparison with the drive, not by
    // whether a click has happened.
    ChooseStartupDisc(1);
    frame.Pass();
    EXPECT_EQ(StartupRadios(), (Radios{false, true, false}));
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
}

TEST_F(MainFrameDiscTableTest, SavingWritesThroughTheFacadeAndDisablesSave) {
    ThreeImagesSecondAtStartup();
    auto& frame = Frame();
    ChooseStartupDisc(0);
    frame.Pass();
    ASSERT_TRUE(frame.m_saveChangesButton->IsEnabled());

    Click(frame.m_saveChangesButton);
    EXPECT_EQ(worker_.drives[kRoot].savedPolicyText, Policy()->SerializeToJson());
    frame.Pass();
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
    EXPECT_EQ(StartupRadios(), (Radios{true, false, false}));
}

TEST_F(MainFrameDiscTableTest, AFailedSaveShowsTheMessageAndKeepsSaveEnabled) {
    ThreeImagesSecondAtStartup();
    worker_.saveError = "Error writing policy file";
    auto& frame = Frame();
    ChooseStartupDisc(2);
    frame.Pass();
    Click(frame.m_saveChangesButton);
    frame.Pass();
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_errorTitle->GetLabelText()), "1 errors have occurred since they were last cleared");
    EXPECT_EQ(worker_.logged, Texts{"Error writing policy file"});
    // Nothing was written, so policy and drive still differ and the user can try again.
    EXPECT_TRUE(frame.m_saveChangesButton->IsEnabled());
}

TEST_F(MainFrameDiscTableTest, AdvancedOptionsAddTheDisabledInstantSeekingColumn) {
    ThreeImagesSecondAtStartup();
    auto& frame = Frame();
    // SetValue sends no event in wxWidgets, so the handler is called by hand with the ticked state
    // in the event's int.
    frame.m_showAdvancedCheckBox->SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, frame.m_showAdvancedCheckBox->GetId());
    event.SetInt(1);
    frame.OnCheckedShowAdvanced(event);
    frame.Pass();

    EXPECT_EQ(TableTitles(), (Texts{"File name", "Disc name", "Load when Korvid starts", "Instant seeking"}));
    EXPECT_EQ(frame.m_discGrid->GetCols(), 5);
    // The added column moves the filler from index 3 to 4. Index 3 must then stop growing, or the
    // two would share the extra width.
    EXPECT_TRUE(frame.m_discGrid->IsColGrowable(4));
    EXPECT_FALSE(frame.m_discGrid->IsColGrowable(3));
    for (const DiscRow& row : TableRows()) {
        SCOPED_TRACE(row.fileName);
        EXPECT_TRUE(row.hasInstantSeeking);
        EXPECT_EQ(row.instantSeekingLabel, "Not supported yet");
        EXPECT_FALSE(row.instantSeekingEnabled);
    }
    // Changing the columns must not lose the startup choice.
    EXPECT_EQ(StartupRadios(), (Radios{false, true, false}));

    event.SetInt(0);
    frame.OnCheckedShowAdvanced(event);
    frame.Pass();
    EXPECT_EQ(frame.m_discGrid->GetCols(), 4);
    EXPECT_EQ(TableTitles().size(), 3u);
}

TEST_F(MainFrameDiscTableTest, HelpIconsStandBesideTheTitlesThatHaveHelp) {
    // Set before Frame(), so the window starts with the fourth title and no checkbox event is
    // needed.
    config_.showAdvanced = true;
    ThreeImagesSecondAtStartup();
    auto& frame = Frame();
    const auto titleRow = TableCells().front();
    EXPECT_EQ(FindChild<wxStaticBitmap>(titleRow[0]), nullptr);
    EXPECT_EQ(FindChild<wxStaticBitmap>(titleRow[1]), nullptr);
    auto* startupHelp = FindChild<wxStaticBitmap>(titleRow[2]);
    ASSERT_NE(startupHelp, nullptr);
    EXPECT_EQ(Utf8(startupHelp->GetToolTipText()), "When Korvid starts, it will automatically load this disc.");
    auto* seekingHelp = FindChild<wxStaticBitmap>(titleRow[3]);
    ASSERT_NE(seekingHelp, nullptr);
    EXPECT_EQ(Utf8(seekingHelp->GetToolTipText()),
              "If 'Instant seeking' is enabled, Korvid will usually perform faster than the original laserdisc "
              "player.\n\nIf in doubt, leave this option unchecked.");
    (void)frame;
}

TEST_F(MainFrameDiscTableTest, WithoutThePicturesTheTitlesStillShow) {
    korvid_test::TempDir empty;
    // The pictures are looked up relative to the working directory, so it has to change before the
    // window is built.
    wxSetWorkingDirectory(wxString::FromUTF8(empty.path()));
    ThreeImagesSecondAtStartup();
    Frame();
    EXPECT_EQ(TableTitles(), (Texts{"File name", "Disc name", "Load when Korvid starts"}));
    const auto rows = TableCells();
    for (wxWindow* cell : rows.front()) EXPECT_EQ(FindChild<wxStaticBitmap>(cell), nullptr);
    EXPECT_FALSE(SideBar().front().hasPicture);
    // The second text is the name of the startup disc, here the middle image, followed by dots.
    EXPECT_EQ(SideBar().front().texts, (Texts{"/media/korvid/", "Space Ace..."}));
}

// Notes what the toolkit would put in its error box.
class RecordingLog : public wxLog {
public:
    std::vector<std::string> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        // wxWidgets numbers its levels from the gravest up, so this keeps fatal errors, errors and
        // warnings and drops plain messages. The base class is not called, so nothing is shown on
        // screen.
        if (level <= wxLOG_Warning) errors.push_back(Utf8(message));
    }
};

TEST_F(MainFrameDiscTableTest, DamagedPicturesAreLeftOutWithoutAnErrorBox) {
    korvid_test::TempDir pictures;
    // The files exist but do not decode, which is a different path from the missing pictures in
    // the test above.
    for (const char* name : {"usb.png", "question.png"})
        pictures.write(std::string("manager_pics/") + name, "not a png");
    wxSetWorkingDirectory(wxString::FromUTF8(pictures.path()));
    RecordingLog log;
    wxLog* previous = wxLog::SetActiveTarget(&log);
    ThreeImagesSecondAtStartup();
    Frame();
    // The recorder lives on the stack, so the earlier target must be back before the test ends, or
    // wxWidgets would log through a dead pointer.
    wxLog::SetActiveTarget(previous);

    EXPECT_EQ(log.errors, Texts{});
    EXPECT_EQ(TableTitles(), (Texts{"File name", "Disc name", "Load when Korvid starts"}));
    const auto rows = TableCells();
    for (wxWindow* cell : rows.front()) EXPECT_EQ(FindChild<wxStaticBitmap>(cell), nullptr);
    EXPECT_FALSE(SideBar().front().hasPicture);
    EXPECT_EQ(SideBar().front().texts, (Texts{"/media/korvid/", "Space Ace..."}));
}

// Under the titles, a line saying the drive holds no images.
TEST_F(MainFrameDiscTableTest, ADriveWithoutImagesShowsOnlyTheTitles) {
    worker_.AddDrive(kRoot, {});
    auto& frame = Frame();
    EXPECT_TRUE(frame.m_discPanel->IsShown());
    EXPECT_EQ(TableTitles().size(), 3u);
    EXPECT_TRUE(TableRows().empty());
    // One row of titles and one for the message, which TableRows() does not count as a disc.
    ASSERT_EQ(TableCells().size(), 2u);
    EXPECT_EQ(Utf8(FindChild<wxStaticText>(TableCells()[1][0])->GetLabelText()), "No disc images on this drive");
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
}

TEST_F(MainFrameDiscTableTest, TheTableGoesWithTheDrive) {
    ThreeImagesSecondAtStartup();
    auto& frame = Frame();
    ASSERT_TRUE(frame.m_discPanel->IsShown());
    worker_.drives.clear();
    frame.Pass();
    EXPECT_FALSE(frame.m_discPanel->IsShown());

    // A click that arrives for a drive that has gone changes nothing.
    ThreeImagesSecondAtStartup();
    frame.Pass();
    // Holding the pointer keeps the policy alive after the drive is cleared, so it can still be
    // examined.
    const auto policy = Policy();
    worker_.drives.clear();
    // No pass comes between the clearing and this click, so the window still shows the radios of
    // the drive that went.
    ChooseStartupDisc(0);
    EXPECT_EQ(policy->GetDefaultImageName(), L"sa.ldimg");
    EXPECT_TRUE(worker_.logged.empty());
}

TEST_F(MainFrameDiscTableTest, UnsavedChoicesSurviveVisitingAnotherDrive) {
    ThreeImagesSecondAtStartup();
    worker_.AddDrive(L"/media/other/", {{L"x.ldimg", "X"}}, L"x.ldimg");
    auto& frame = Frame();
    frame.Pass();
    ChooseStartupDisc(2);
    frame.Pass();
    // Set on the manager directly, since a click in the sidebar would first ask about the unsaved
    // choice.
    manager_->SetSelectedDrivePath(L"/media/other/");
    frame.Pass();
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
    manager_->SetSelectedDrivePath(kRoot);
    frame.Pass();
    // The choice comes back from the drive's policy, which outlives the table rows that showed it.
    EXPECT_EQ(StartupRadios(), (Radios{false, false, true}));
    EXPECT_TRUE(frame.m_saveChangesButton->IsEnabled());
}

// Leaving a drive with unsaved changes, by closing the window or by choosing
// another drive or a board, asks first: "Save" writes them, "Discard" puts
// the policy back as it is on the drive, "Cancel" stays.
TEST_F(MainFrameDiscTableTest, LeavingUnsavedChangesAsksWhetherToSaveThem) {
    struct Case {
        const char* name;
        int answer;
        bool closing;
        // True when the window closed or the selection moved on, false when the user stayed.
        bool left;
        std::wstring startupAfter;
        bool saved;
    };
    const Case cases[] = {
        {"close, save", wxID_YES, true, true, L"dl.ldimg", true},
        {"close, discard", wxID_NO, true, true, L"sa.ldimg", false},
        {"close, cancel", wxID_CANCEL, true, false, L"dl.ldimg", false},
        {"other drive, save", wxID_YES, false, true, L"dl.ldimg", true},
        {"other drive, discard", wxID_NO, false, true, L"sa.ldimg", false},
        {"other drive, cancel", wxID_CANCEL, false, false, L"dl.ldimg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have saved dl.ldimg, which would make the choice below no change at
        // all.
        worker_.drives.clear();
        ThreeImagesSecondAtStartup();
        worker_.AddDrive(L"/media/other/", {{L"x.ldimg", "X"}}, L"x.ldimg");
        // The selection lives in the manager and outlasts the window; a case that moved on leaves
        // it at /media/other/.
        manager_->SetSelectedDrivePath(kRoot);
        saveQuestions_.clear();
        saveAnswer_ = c.answer;
        auto& frame = Frame();
        frame.Pass();
        ChooseStartupDisc(0);
        frame.Pass();
        ASSERT_TRUE(frame.m_saveChangesButton->IsEnabled());

        if (c.closing) {
            frame.Close();
            // wxWidgets destroys a closed frame later, from the event loop, so the events must run
            // before asking whether it is alive.
            korvid_test::PumpEvents();
            EXPECT_EQ(FrameAlive(), !c.left);
        } else {
            korvid_test::ClickOn(SideBarPanel(1));
            EXPECT_EQ(manager_->GetSelectedDrivePath(), c.left ? L"/media/other/" : kRoot);
        }
        // Exactly one question, naming the drive being left and not the one chosen.
        EXPECT_EQ(saveQuestions_, std::vector<std::wstring>{kRoot});
        EXPECT_EQ(Policy()->GetDefaultImageName(), c.startupAfter);
        // Discard also ends with the two texts equal, though nothing is written: the policy
        // returns to sa.ldimg, which the drive still holds. After Cancel the policy says dl.ldimg
        // and the drive sa.ldimg, so they differ.
        EXPECT_EQ(worker_.drives[kRoot].savedPolicyText == Policy()->SerializeToJson(), c.saved || c.answer == wxID_NO);
        ResetFrame();
    }
}

// Nothing unsaved: nothing is asked, whether the window closes or another
// drive or a board is chosen; a failed save keeps the window open and shows
// why.
TEST_F(MainFrameDiscTableTest, NothingIsAskedWithoutUnsavedChangesAndAFailedSaveStays) {
    ThreeImagesSecondAtStartup();
    worker_.AddDrive(L"/media/other/", {{L"x.ldimg", "X"}}, L"x.ldimg");
    worker_.AddBoard("127.0.1.9");
    auto& frame = Frame();
    frame.Pass();
    korvid_test::ClickOn(SideBarPanel(1));
    frame.Pass();
    EXPECT_EQ(manager_->GetSelectedDrivePath(), L"/media/other/");
    // The board comes after the two drives, so it is panel 2.
    korvid_test::ClickOn(SideBarPanel(2));
    frame.Pass();
    EXPECT_EQ(manager_->GetSelectedIp(), "127.0.1.9");
    EXPECT_TRUE(saveQuestions_.empty());

    korvid_test::ClickOn(SideBarPanel(0));
    frame.Pass();
    ChooseStartupDisc(0);
    saveAnswer_ = wxID_YES;
    worker_.saveError = "Error writing policy file";
    frame.Close();
    korvid_test::PumpEvents();
    // The answer was to save, but the write failed; closing now would lose the choice.
    ASSERT_TRUE(FrameAlive());
    EXPECT_EQ(saveQuestions_.size(), 1u);
    EXPECT_EQ(worker_.logged, std::vector<std::string>{"Error writing policy file"});
}

}  // namespace
