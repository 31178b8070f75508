// The window for a person who lives in it: the keyboard reaches the
// sidebar, the window comes back where it was, Help > About says where
// things are, and the table says what it cannot show.
#include <gtest/gtest.h>
#include <wx/display.h>

#include <memory>
#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "support/EnvGuard.h"
#include "ui/panels/SideBarEntry.h"

namespace korvid_test {
namespace {

// Checks the main window through the fixture's fakes: drives, boards and a stored placement go in,
// keys, clicks and polling passes act on them, and the selection, the widgets or the stored
// placement are read back. The fakes are usually filled before the first Frame() call, because
// that call builds the window. Sidebar entries are rebuilt during a pass, so tests look them up
// again by index instead of keeping pointers.
class MainFrameKeysAndPlacesTest : public MainFrameFixture {
protected:
    ::SideBarEntry* Entry(size_t index) { return dynamic_cast<::SideBarEntry*>(SideBarPanel(index)); }

    // Hands the key event straight to the given window, so the handler runs before this returns
    // and the key does not depend on which window has the focus.
    static void Press(wxWindow* window, int key) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetEventObject(window);
        window->HandleWindowEvent(down);
    }
};

TEST_F(MainFrameKeysAndPlacesTest, TheArrowKeysAndSpaceChooseSidebarEntriesAndTheFocusFollows) {
    worker_.AddDrive(L"/media/a", {{L"a.ldimg", "A"}}, L"a.ldimg");
    worker_.AddDrive(L"/media/b", {{L"b.ldimg", "B"}}, L"b.ldimg");
    worker_.AddBoard("127.0.0.2");
    auto& frame = Frame();
    frame.Show();
    // Focus is only meaningful once the window is on screen, so the test waits for that before
    // SetFocus() and FindFocus().
    PumpEventsUntil([&] { return frame.IsShownOnScreen(); });
    ASSERT_NE(Entry(0), nullptr);
    EXPECT_TRUE(Entry(0)->AcceptsFocusFromKeyboard());

    Entry(0)->SetFocus();
    Press(Entry(0), WXK_SPACE);
    EXPECT_EQ(manager_->GetSelectedDrivePath(), L"/media/a");
    frame.Pass();
    PumpEvents();
    EXPECT_EQ(wxWindow::FindFocus(), Entry(0)) << "the rebuilt entry takes the focus back";

    Press(Entry(0), WXK_DOWN);
    // The selection moves within the key handler, before a pass; the pass afterwards rebuilds the
    // sidebar, and the focus must then be on the newly chosen entry.
    EXPECT_EQ(manager_->GetSelectedDrivePath(), L"/media/b");
    frame.Pass();
    PumpEvents();
    EXPECT_EQ(wxWindow::FindFocus(), Entry(1));

    Press(Entry(1), WXK_DOWN);
    EXPECT_EQ(manager_->GetSelectedIp(), "127.0.0.2");
    frame.Pass();
    Press(Entry(2), WXK_DOWN);  // the last entry: nothing below
    EXPECT_EQ(manager_->GetSelectedIp(), "127.0.0.2");
    Press(Entry(2), WXK_UP);
    // Entries stand as drive a, drive b, board, so going up from index 2 crosses from the board
    // back to a drive.
    EXPECT_EQ(manager_->GetSelectedDrivePath(), L"/media/b");
}

TEST_F(MainFrameKeysAndPlacesTest, TheDriveEntryNamesTheDiscTheBoardLoads) {
    worker_.AddDrive(L"/media/k", {{L"a.ldimg", "First"}, {L"b.ldimg", "Second"}}, L"b.ldimg");
    Frame();
    const auto entries = SideBar();
    ASSERT_EQ(entries.size(), 1u);
    // The policy starts b.ldimg, so the summary gives "Second" although "First" comes earlier in
    // the list; the dots stand for the other image.
    EXPECT_EQ(entries[0].texts.back(), "Second...");
}

TEST_F(MainFrameKeysAndPlacesTest, AShortenedPathShowsThreeDotsNotFour) {
    // The 60 letters force the path to be shortened from the front. The dot just before
    // "x/drive-old" is the trap: a cut that kept it would put "..." before ".x" and show four
    // dots.
    const std::wstring root = L"/tmp/korvid-demo.AbCdEf" + std::wstring(60, L'r') + L".x/drive-old";
    worker_.AddDrive(root, {{L"a.ldimg", "A"}}, L"a.ldimg");
    Frame();
    const auto entries = SideBar();
    ASSERT_EQ(entries.size(), 1u);
    const std::string shown = entries[0].texts.front();
    EXPECT_EQ(shown.substr(0, 3), "...");
    EXPECT_EQ(shown.find("...."), std::string::npos) << shown;
}

TEST_F(MainFrameKeysAndPlacesTest, AnEmptyDriveSaysSoInTheTable) {
    worker_.AddDrive(L"/media/empty", {});
    auto& frame = Frame();
    ClickOn(SideBarPanel(0));
    frame.Pass();
    const auto cells = TableCells();
    // The title row and one line for the message. TableRows() would skip that line because it has
    // no radio button, so the raw cells are read.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(Utf8(FindChild<wxStaticText>(cells[1][0])->GetLabelText()), "No disc images on this drive");
}

TEST_F(MainFrameKeysAndPlacesTest, WhileDiscNamesAreMissingTheTableSaysWhy) {
    EnvGuard server("KORVID_DISCDB_SERVER", "127.0.0.1:1");
    worker_.AddDrive(L"/media/k", {{L"a.ldimg", ""}}, L"a.ldimg");
    auto& frame = Frame();
    ClickOn(SideBarPanel(0));
    frame.Pass();
    // Reads the last cell of the title row. A missing text yields "(none)", so the final check for
    // "" demands a text that is there but empty.
    const auto note = [&] {
        wxWindow* filler = TableCells().front().back();
        auto* text = FindChild<wxStaticText>(filler);
        return text ? Utf8(text->GetLabelText()) : std::string("(none)");
    };
    EXPECT_EQ(note(), "Disc names not yet available: the database server did not answer");
    worker_.idsLoaded = true;
    frame.Pass();
    EXPECT_EQ(note(), "");
}

TEST_F(MainFrameKeysAndPlacesTest, TheWindowComesBackWhereItWasOnAScreenItFits) {
    // Offsets are taken from the first display's origin, which need not be 0,0 when there are
    // several screens.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    config_.placement = WindowPlacement{true, screen.x + 40, screen.y + 30, 950, 520, false};
    auto& frame = Frame();
    EXPECT_EQ(frame.GetRect(), wxRect(screen.x + 40, screen.y + 30, 950, 520));
    // Without this Frame() would hand back the existing window, and the second placement would not
    // be tried.
    ResetFrame();

    // Where no screen is now, the window opens as on a first start.
    config_.placement = WindowPlacement{true, screen.GetRight() + 500, 30, 950, 520, false};
    EXPECT_EQ(Frame().GetSize(), wxSize(MainFrame::kDefaultWidth, MainFrame::kDefaultHeight));
}

TEST_F(MainFrameKeysAndPlacesTest, ClosingKeepsWhereTheWindowIs) {
    auto& frame = Frame();
    frame.SetSize(wxRect(20, 25, 980, 610));
    // The rectangle is read back after SetSize() because the window system may adjust what was
    // asked for; the stored values are compared with the real one.
    const wxRect kept = frame.GetRect();
    EXPECT_FALSE(config_.placement.known);
    frame.Close();
    EXPECT_TRUE(config_.placement.known);
    EXPECT_EQ(wxRect(config_.placement.x, config_.placement.y, config_.placement.width, config_.placement.height),
              kept);
    EXPECT_FALSE(config_.placement.maximized);
}

TEST_F(MainFrameKeysAndPlacesTest, AboutNamesTheVersionTheLicenceAndTheFolders) {
    auto& frame = Frame();
    frame.SetCacheFolder(L"/home/someone/.local/share/KorvidCache");
    const std::string about = frame.AboutText();
    // rfind with position 0 matches only at the start, so the text must begin with this line;
    // 1.0.25 is the version the fixture builds.
    EXPECT_EQ(about.rfind("Korvid Manager v1.0.25", 0), 0u) << about;
    EXPECT_NE(about.find("Licence: MIT"), std::string::npos) << about;
    EXPECT_NE(about.find("Settings: /home/someone/.local/share/KorvidCache/config.json.txt"), std::string::npos);
    EXPECT_NE(about.find("Cache: /home/someone/.local/share/KorvidCache"), std::string::npos);
    EXPECT_NE(about.find("korvid-manager(1)"), std::string::npos);
}

TEST_F(MainFrameKeysAndPlacesTest, TheMenusOfferQuitAboutReadmeAndTheManual) {
    auto& frame = Frame();
    wxMenuBar* bar = frame.m_menubar;
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(Utf8(bar->GetMenuLabelText(1)), "Help");
    ASSERT_NE(bar->FindItem(wxID_EXIT), nullptr);
    EXPECT_EQ(Utf8(bar->FindItem(wxID_EXIT)->GetItemLabelText()), "Quit");
    // GetAccel() returns a new object that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<wxAcceleratorEntry> accel(bar->FindItem(wxID_EXIT)->GetAccel());
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(Utf8(accel->ToString()), "Ctrl+Q");
    EXPECT_NE(bar->FindItem(wxID_ABOUT), nullptr);
    EXPECT_NE(bar->FindItem(MainFrameBase::kMenuReadme), nullptr);
    EXPECT_NE(bar->FindItem(MainFrameBase::kMenuManual), nullptr);
}

}  // namespace
}  // namespace korvid_test
