#include "ui/MainFrame.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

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

std::string ClipboardText()
{
    std::string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = Utf8(data.GetText());
        wxTheClipboard->Close();
    }
    return text;
}

void PutOnClipboard(const std::string& text)
{
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        wxTheClipboard->Close();
    }
}

class MainFrameSideBarTest : public MainFrameFixture {};

TEST_F(MainFrameSideBarTest, ListsDrivesThenBoardsAndHighlightsTheSelection)
{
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
    EXPECT_EQ(entries[2].texts, (Texts{"/media/c/", "Rock & Roll"}));
    // Address text order: .10 before .9.
    EXPECT_EQ(entries[3].texts, Texts{"127.0.1.10"});
    EXPECT_EQ(entries[4].texts, Texts{"127.0.1.9"});
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(entries[i].hasPicture);
        EXPECT_EQ(entries[i].highlighted, i == 0);
        EXPECT_EQ(entries[i].boldLast, i == 0);
    }
    EXPECT_TRUE(SideBarNotes().empty());
}

TEST_F(MainFrameSideBarTest, HintTellsWhetherTheIdDownloadIsStillRunning)
{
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
    const auto& items = frame.m_sideBarSizer->GetChildren();
    EXPECT_NE(dynamic_cast<wxStaticText*>(items.back()->GetWindow()), nullptr);
}

TEST_F(MainFrameSideBarTest, ClickingAnyPartOfAnEntrySelectsIt)
{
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
    size_t target = 1;
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        ClickOn(part.pick(SideBarPanel(target)));
        EXPECT_EQ(manager_->GetSelectedDrivePath(), target == 1 ? L"/media/b/" : L"/media/a/");
        frame.Pass();
        EXPECT_TRUE(SideBar()[target].highlighted);
        EXPECT_FALSE(SideBar()[1 - target].highlighted);
        EXPECT_EQ(TableRows().front().fileName, target == 1 ? "b.ldimg" : "a.ldimg");
        target = 1 - target;
    }
}

TEST_F(MainFrameSideBarTest, ClickOnADriveThatWentAwayIsLogged)
{
    worker_.AddDrive(L"/media/a/", {});
    worker_.AddDrive(L"/media/b/", {});
    auto& frame = Frame();
    frame.Pass();
    wxWindow* gone = SideBarPanel(1);
    worker_.drives.erase(L"/media/b/");
    ClickOn(gone);
    EXPECT_EQ(worker_.logged, Texts{"Requested drive path can not be found"});
    frame.Pass();
    EXPECT_EQ(SideBar().size(), 1u);
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
}

TEST_F(MainFrameSideBarTest, BoardLogShowsWhatTheBoardSentAndGrows)
{
    worker_.AddDrive(L"/media/a/", {});
    worker_.AddBoard("127.0.0.5");
    auto& frame = Frame();
    frame.Pass();
    EXPECT_TRUE(frame.m_discPanel->IsShown());
    EXPECT_FALSE(frame.m_deviceLogPanel->IsShown());

    worker_.boardText = "boot\n";
    ClickOn(SideBarPanel(1));
    frame.Pass();
    EXPECT_TRUE(SideBar()[1].highlighted);
    EXPECT_TRUE(SideBar()[1].boldLast);
    EXPECT_FALSE(frame.m_discPanel->IsShown());
    EXPECT_TRUE(frame.m_deviceLogPanel->IsShown());
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "boot\n");
    EXPECT_FALSE(frame.m_menubar->IsEnabled(MainFrameBase::kMenuOpenDiscFolder));

    worker_.boardText = "disc loaded\nplay";
    frame.Pass();
    worker_.boardText = "ing\n";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "boot\ndisc loaded\nplaying\n");

    // Clicking the board already shown changes nothing.
    ClickOn(SideBarPanel(1));
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "boot\ndisc loaded\nplaying\n");

    wxCommandEvent copy;
    frame.OnCopyLog(copy);
    EXPECT_EQ(ClipboardText(), "boot\ndisc loaded\nplaying\n");
}

// The board's text arrives in pieces cut anywhere, also inside a character.
TEST_F(MainFrameSideBarTest, ACharacterCutBetweenPiecesOfTheLogShowsWhole)
{
    worker_.AddBoard("127.0.0.5");
    auto& frame = Frame();
    worker_.boardText = "caf\xC3";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "caf");

    worker_.boardText = "\xA9 \xE2\x82";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "caf\xC3\xA9 ");
    worker_.boardText = "\xAC\n";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "caf\xC3\xA9 \xE2\x82\xAC\n");

    wxCommandEvent copy;
    frame.OnCopyLog(copy);
    EXPECT_EQ(ClipboardText(), "caf\xC3\xA9 \xE2\x82\xAC\n");
}

TEST_F(MainFrameSideBarTest, MovingToAnotherBoardStartsAnEmptyLog)
{
    worker_.AddBoard("127.0.0.5");
    worker_.AddBoard("127.0.0.6");
    auto& frame = Frame();
    worker_.boardText = "from five\n";
    frame.Pass();
    EXPECT_EQ(manager_->GetSelectedIp(), "127.0.0.5");
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "from five\n");

    ClickOn(SideBarPanel(1));
    worker_.boardText = "from six\n";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "from six\n");
}

TEST_F(MainFrameSideBarTest, LeavingABoardHandsItsLogToTheClipboardOnce)
{
    // The only board is chosen without a click.
    worker_.AddBoard("127.0.0.5");
    auto& frame = Frame();
    frame.Pass();
    worker_.boardText = "board text\n";
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_deviceLogText->GetValue()), "board text\n");
    PutOnClipboard("before");
    worker_.AddBoard("127.0.0.6");
    frame.Pass();
    EXPECT_EQ(ClipboardText(), "before");

    // The board falls silent and a drive arrives: the selection moves on.
    worker_.boards.clear();
    ++worker_.boardChangeCount;
    worker_.AddDrive(L"/media/a/", {});
    frame.Pass();
    EXPECT_EQ(manager_->GetSelectedDrivePath(), L"/media/a/");
    EXPECT_FALSE(frame.m_deviceLogPanel->IsShown());
    EXPECT_EQ(ClipboardText(), "board text\n");

    // Later rebuilds leave whatever the user put on the clipboard since.
    PutOnClipboard("mine");
    worker_.AddDrive(L"/media/b/", {});
    frame.Pass();
    EXPECT_EQ(SideBar().size(), 2u);
    EXPECT_EQ(ClipboardText(), "mine");
}

}  // namespace
