// The disc table with drives of many images and with names longer than its
// columns: it stays a table whose titles and buttons never scroll away, every
// image can be reached, and a long name is shortened with the whole of it in
// the tooltip.
#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"

namespace {

using korvid_test::DiscRow;
using korvid_test::FindChild;
using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

const std::wstring kRoot = L"/media/korvid/";
constexpr size_t kImages = 200;

std::wstring FileName(size_t index) { return L"disc_" + std::to_wstring(1000 + index) + L".ldimg"; }

class MainFrameLargeDriveTest : public MainFrameFixture {
protected:
    // kImages images; the policy starts the first.
    void LargeDrive() {
        std::vector<std::pair<std::wstring, std::string>> discs;
        for (size_t i = 0; i < kImages; ++i) {
            discs.emplace_back(FileName(i), "Disc " + std::to_string(i));
        }
        worker_.AddDrive(kRoot, discs, FileName(0));
    }

    std::shared_ptr<IPolicy> Policy() { return worker_.drives[kRoot].policy; }

    wxScrollBar* TableScrollBar() { return FindChild<wxScrollBar>(Frame().m_discPanel); }

    // The start-up disc as the rows on screen show it: the index of the one
    // row whose button is on, or -1 when none is.
    int ShownStartupRow() {
        int on = -1;
        const std::vector<DiscRow> rows = TableRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].startup) {
                EXPECT_EQ(on, -1) << "two rows are on";
                on = int(i);
            }
        }
        return on;
    }
};

TEST_F(MainFrameLargeDriveTest, OnlyTheRowsThatFitAreBuiltAndTheTitlesAndButtonsStayInView) {
    LargeDrive();
    auto& frame = Frame();
    const std::vector<DiscRow> rows = TableRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), kImages);
    EXPECT_EQ(frame.DiscTableImageCount(), kImages);
    EXPECT_EQ(rows.front().fileName, Utf8(FileName(0)));
    EXPECT_EQ(rows.back().fileName, Utf8(FileName(rows.size() - 1)));

    // Nothing of the panel itself scrolls: the rows, the titles and "Save
    // changes" all fit in it.
    EXPECT_LE(frame.m_discPanel->GetVirtualSize().y, frame.m_discPanel->GetClientSize().y);
    wxScrollBar* bar = TableScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(size_t(bar->GetRange()), kImages);
    EXPECT_EQ(size_t(bar->GetThumbSize()), rows.size());
}

TEST_F(MainFrameLargeDriveTest, ScrollingShowsEveryImageUpToTheLast) {
    LargeDrive();
    auto& frame = Frame();
    const size_t shown = TableRows().size();
    frame.ScrollDiscTableTo(kImages);  // past the end stops at the last page
    EXPECT_EQ(frame.DiscTableFirstRow(), kImages - shown);
    std::vector<DiscRow> rows = TableRows();
    ASSERT_EQ(rows.size(), shown);
    EXPECT_EQ(rows.back().fileName, Utf8(FileName(kImages - 1)));
    EXPECT_EQ(rows.back().discName, "Disc " + std::to_string(kImages - 1));
    EXPECT_EQ(ShownStartupRow(), -1);
    EXPECT_EQ(TableScrollBar()->GetThumbPosition(), int(kImages - shown));

    // A turn of the mouse wheel towards the user moves three rows up.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.SetEventObject(frame.m_discPanel);
    frame.m_discPanel->HandleWindowEvent(wheel);
    EXPECT_EQ(frame.DiscTableFirstRow(), kImages - shown - 3);
    EXPECT_EQ(TableRows().back().fileName, Utf8(FileName(kImages - 4)));

    frame.ScrollDiscTableTo(0);
    EXPECT_EQ(ShownStartupRow(), 0);
}

TEST_F(MainFrameLargeDriveTest, AClickFarDownChoosesThatImageAndShowsAtOnce) {
    LargeDrive();
    auto& frame = Frame();
    frame.ScrollDiscTableTo(150);
    ChooseStartupDisc(2);
    EXPECT_EQ(Policy()->GetDefaultImageName(), FileName(152));
    // Shown before any polling pass, and still after one.
    EXPECT_EQ(ShownStartupRow(), 2);
    frame.Pass();
    EXPECT_EQ(ShownStartupRow(), 2);
    EXPECT_TRUE(frame.m_saveChangesButton->IsEnabled());

    // The first image's row, which was on, is off when scrolled back to.
    frame.ScrollDiscTableTo(0);
    EXPECT_EQ(ShownStartupRow(), -1);
    frame.ScrollDiscTableTo(149);
    EXPECT_EQ(ShownStartupRow(), 3);
}

TEST_F(MainFrameLargeDriveTest, LongNamesAreShortenedWithTheWholeNameInTheTooltip) {
    const std::wstring longFile = L"a_" + std::wstring(300, L'x') + L"_end.ldimg";
    const std::string longDisc = "The " + std::string(300, 'y') + " disc";
    worker_.AddDrive(kRoot, {{longFile, longDisc}, {L"short.ldimg", "Short"}}, L"short.ldimg");
    auto& frame = Frame();
    const auto cells = TableCells();
    ASSERT_EQ(cells.size(), 3u);

    auto* file = FindChild<wxStaticText>(cells[1][0]);
    auto* disc = FindChild<wxStaticText>(cells[1][1]);
    const std::string fileShown = Utf8(file->GetLabelText());
    EXPECT_LT(fileShown.size(), Utf8(longFile).size());
    EXPECT_EQ(fileShown.substr(0, 4), "a_xx");
    EXPECT_EQ(fileShown.substr(fileShown.size() - 10), "_end.ldimg");
    EXPECT_NE(fileShown.find("..."), std::string::npos) << fileShown;
    EXPECT_EQ(Utf8(file->GetToolTipText()), Utf8(longFile) + "\n\nThis is the name of the file as it appears on disk.");
    EXPECT_LT(Utf8(disc->GetLabelText()).size(), longDisc.size());
    EXPECT_EQ(Utf8(disc->GetToolTipText()), longDisc + "\n\nThis is a commonly used name of the laserdisc.");

    // Both name columns together leave room for the radio buttons.
    EXPECT_LT(cells[0][0]->GetBestSize().x + cells[0][1]->GetBestSize().x,
              frame.m_discPanel->GetClientSize().x - cells[0][2]->GetBestSize().x);
    EXPECT_LE(frame.m_discPanel->GetVirtualSize().x, frame.m_discPanel->GetClientSize().x);

    // A name that fits is shown whole with the help alone.
    auto* shortFile = FindChild<wxStaticText>(cells[2][0]);
    EXPECT_EQ(Utf8(shortFile->GetLabelText()), "short.ldimg");
    EXPECT_EQ(Utf8(shortFile->GetToolTipText()), "This is the name of the file as it appears on disk.");
    EXPECT_TRUE(FindChild<wxRadioButton>(cells[2][2])->GetValue());
}

TEST_F(MainFrameLargeDriveTest, TheNameColumnsKeepTheirWidthWhileScrolling) {
    std::vector<std::pair<std::wstring, std::string>> discs;
    for (size_t i = 0; i < 40; ++i) {
        const std::wstring file = i < 20 ? L"s" + std::to_wstring(i) + L".ldimg"
                                         : L"a_rather_longer_file_name_" + std::to_wstring(i) + L".ldimg";
        discs.emplace_back(file, "Disc");
    }
    worker_.AddDrive(kRoot, discs, discs.front().first);
    auto& frame = Frame();
    const auto fileColumnWidth = [&] { return TableCells().front()[0]->GetSize().x; };
    const int narrow = fileColumnWidth();
    frame.ScrollDiscTableTo(40);
    const int wide = fileColumnWidth();
    EXPECT_GT(wide, narrow);
    frame.ScrollDiscTableTo(0);
    EXPECT_EQ(fileColumnWidth(), wide);
}

TEST_F(MainFrameLargeDriveTest, ALongRootOrSummaryIsShortenedInTheSideBarWithTheWholeTextAsTooltip) {
    const std::wstring root = L"/media/" + std::wstring(200, L'r') + L"/KORVID STICK/";
    const std::string discName = "Disc" + std::string(200, 'n') + "End";
    worker_.AddDrive(root, {{L"a.ldimg", discName}, {L"b.ldimg", "Other"}}, L"a.ldimg");
    auto& frame = Frame();
    wxWindow* entry = SideBarPanel(0);
    ASSERT_NE(entry, nullptr);
    const auto texts = korvid_test::FindChildren<wxStaticText>(entry);
    ASSERT_EQ(texts.size(), 2u);

    const std::string rootShown = Utf8(texts[0]->GetLabelText());
    EXPECT_EQ(rootShown.substr(0, 3), "...");
    EXPECT_EQ(rootShown.substr(rootShown.size() - 14), "/KORVID STICK/");
    EXPECT_EQ(Utf8(texts[0]->GetToolTipText()), Utf8(root));

    const std::string summaryShown = Utf8(texts[1]->GetLabelText());
    // The start stays; the one "..." at the end stands for the rest of the
    // name and the further image alike.
    EXPECT_EQ(summaryShown.substr(0, 4), "Disc");
    EXPECT_EQ(summaryShown.substr(summaryShown.size() - 3), "...");
    EXPECT_EQ(summaryShown.find("..."), summaryShown.size() - 3);
    EXPECT_EQ(Utf8(texts[1]->GetToolTipText()), discName + "...");

    // Both fit in the sidebar: nothing is cut off at its sides.
    for (wxStaticText* text : texts) {
        EXPECT_LE(text->GetBestSize().x, frame.m_sideBar->GetClientSize().x) << Utf8(text->GetLabelText());
    }
}

TEST_F(MainFrameLargeDriveTest, AddingADriveKeepsTheSelectedEntryInView) {
    for (char letter = 'b'; letter <= 'p'; ++letter) {
        worker_.AddDrive(L"/media/" + std::wstring(1, wchar_t(letter)) + L"/", {{L"a.ldimg", "Disc"}}, L"a.ldimg");
    }
    auto& frame = Frame();
    managerService_->SetSelectedDrivePath(L"/media/p/");
    frame.Pass();
    worker_.AddDrive(L"/media/a/", {{L"a.ldimg", "Disc"}}, L"a.ldimg");
    frame.Pass();

    wxWindow* selected = SideBarPanel(15);
    ASSERT_NE(selected, nullptr);
    ASSERT_TRUE(SideBar()[15].highlighted);
    const int top = selected->GetPosition().y;
    EXPECT_GE(top, 0);
    EXPECT_LE(top + selected->GetSize().y, frame.m_sideBar->GetClientSize().y);
}

}  // namespace
