// The board log under the disc table: what the selected board sends,
// "Copy log", and the log of a board that is left going to the clipboard.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <string>

#include "MainFrameFixture.h"

namespace {

using korvid_test::ClickOn;
using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

std::string ClipboardText() {
    std::string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = Utf8(data.GetText());
        wxTheClipboard->Close();
    }
    return text;
}

void PutOnClipboard(const std::string& text) {
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        wxTheClipboard->Close();
    }
}

class MainFrameBoardLogTest : public MainFrameFixture {};

TEST_F(MainFrameBoardLogTest, BoardLogShowsWhatTheBoardSentAndGrows) {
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
TEST_F(MainFrameBoardLogTest, ACharacterCutBetweenPiecesOfTheLogShowsWhole) {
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

TEST_F(MainFrameBoardLogTest, MovingToAnotherBoardStartsAnEmptyLog) {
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

TEST_F(MainFrameBoardLogTest, LeavingABoardHandsItsLogToTheClipboardOnce) {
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
