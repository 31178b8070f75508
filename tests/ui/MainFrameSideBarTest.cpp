/*
 * The tests change the scripted worker's drives and boards, run a pass of the window and read the
 * side bar back from its widgets. They cover the order and texts of the entries, the hint shown
 * while no drive is listed, and what a click on an entry does. A click acts on the manager at
 * once, while the highlight, the table and the list of entries are read after the next pass, so a
 * test that changes the worker has to call Pass() before it looks at them.
 */
#include "ui/MainFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"

namespace {

using korvid_test::ClickOn;
using korvid_test::FindChild;
using korvid_test::FindChildren;
using korvid_test::MainFrameFixture;
using korvid_test::SideBarEntry;
using korvid_test::Utf8;

using Texts = std::vector<std::string>;

class MainFrameSideBarTest : public MainFrameFixture {};

TEST_F(MainFrameSideBarTest, ListsDrivesThenBoardsAndHighlightsTheSelection) {
    // Added as b, a, c and expected as a, b, c, so the order on screen cannot be the order of
    // adding.
    worker_.AddDrive(L"/media/b/", {});
    worker_.AddDrive(L"/media/a/", {{L"dl.ldimg", "Dragon's Lair"}, {L"sa.ldimg", "Space Ace"}});
    worker_.AddDrive(L"/media/c/", {{L"x.ldimg", "Rock & Roll"}});
    worker_.AddBoard("127.0.1.9");
    worker_.AddBoard("127.0.1.10");
    auto& frame = Frame();
    frame.Pass();

    const std::vector<SideBarEntry> entries = SideBar();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].texts, (Texts{"/media/a/", "Dragon's Lair..."}));
    EXPECT_EQ(entries[1].texts, (Texts{"/media/b/", "No disc images installed"}));
    // A single & in a wxStaticText label marks a mnemonic and would vanish from the text, so this
    // name checks that the ampersand comes through.
    EXPECT_EQ(entries[2].texts, (Texts{"/media/c/", "Rock & Roll"}));
    // Address text order: .10 before .9.
    EXPECT_EQ(entries[3].texts, Texts{"127.0.1.10"});
    EXPECT_EQ(entries[4].texts, Texts{"127.0.1.9"});
    // Nothing has been clicked: the first entry alone is highlighted, and its last text alone is
    // bold.
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(entries[i].hasPicture);
        EXPECT_EQ(entries[i].highlighted, i == 0);
        EXPECT_EQ(entries[i].boldLast, i == 0);
    }
    // The hint is for a window without drives, so it is gone here.
    EXPECT_TRUE(SideBarNotes().empty());
}

TEST_F(MainFrameSideBarTest, HintTellsWhetherTheIdDownloadIsStillRunning) {
    auto& frame = Frame();
    EXPECT_EQ(SideBarNotes(), Texts{"I am trying to download required data from the internet now."});
    worker_.idsLoaded = true;
    frame.Pass();
    EXPECT_EQ(SideBarNotes(),
              Texts{"I am scanning for Korvid drives now.  You may insert a Korvid USB drive at any time."});

    // Boards alone do not take the hint away; it stands after them.
    worker_.AddBoard("127.0.0.5");
    frame.Pass();
    EXPECT_EQ(SideBar().size(), 1u);
    EXPECT_EQ(SideBarNotes().size(), 1u);
    // The sizer keeps its items in layout order, so a static text as the last item means the hint
    // stands below the board's entry.
    const auto& items = frame.m_sideBarSizer->GetChildren();
    EXPECT_NE(dynamic_cast<wxStaticText*>(items.back()->GetWindow()), nullptr);
}

TEST_F(MainFrameSideBarTest, ClickingAnyPartOfAnEntrySelectsIt) {
    worker_.AddDrive(L"/media/a/", {{L"a.ldimg", "A"}});
    worker_.AddDrive(L"/media/b/", {{L"b.ldimg", "B"}});
    auto& frame = Frame();
    frame.Pass();

    struct Part {
        const char* name;
        std::function<wxWindow*(wxWindow* panel)> pick;
    };
    const std::vector<Part> parts = {
        {"panel", [](wxWindow* panel) { return panel; }},
        {"picture", [](wxWindow* panel) { return FindChild<wxStaticBitmap>(panel); }},
        {"root text", [](wxWindow* panel) { return FindChildren<wxStaticText>(panel).front(); }},
        {"summary text", [](wxWindow* panel) { return FindChildren<wxStaticText>(panel).back(); }},
    };
    // The first entry is selected at the start, so the clicks alternate 1, 0, 1, 0 and each goes
    // to the entry not selected at that moment. A part that ignored its click would leave the old
    // selection and fail.
    size_t target = 1;
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        ClickOn(part.pick(SideBarPanel(target)));
        // Checked before the pass: the click itself moves the selection.
        EXPECT_EQ(manager_->GetSelectedDrivePath(), target == 1 ? L"/media/b/" : L"/media/a/");
        frame.Pass();
        EXPECT_TRUE(SideBar()[target].highlighted);
        EXPECT_FALSE(SideBar()[1 - target].highlighted);
        EXPECT_EQ(TableRows().front().fileName, target == 1 ? "b.ldimg" : "a.ldimg");
        target = 1 - target;
    }
}

TEST_F(MainFrameSideBarTest, ClickOnADriveThatWentAwayIsLogged) {
    worker_.AddDrive(L"/media/a/", {});
    worker_.AddDrive(L"/media/b/", {});
    auto& frame = Frame();
    frame.Pass();
    // The panel is fetched while its drive is still there, and no pass runs between the erase and
    // the click. That leaves an entry on screen for a drive the worker no longer has.
    wxWindow* gone = SideBarPanel(1);
    worker_.drives.erase(L"/media/b/");
    ClickOn(gone);
    EXPECT_EQ(worker_.logged, Texts{"Requested drive path can not be found"});
    frame.Pass();
    EXPECT_EQ(SideBar().size(), 1u);
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
}

}  // namespace
