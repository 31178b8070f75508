// How the window looks on screen, measured from the widgets' positions: texts
// on their buttons' centre line, the table's title row, the sidebar's texts,
// the install gauge, and room for the table with both drawers open.
#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"

namespace {

using korvid_test::FindChild;
using korvid_test::FindChildren;
using korvid_test::Utf8;

// Vertical centre of a window in screen coordinates.
int CentreY(wxWindow* window) { return window->GetScreenPosition().y + window->GetSize().y / 2; }

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class MainFrameLookTest : public korvid_test::MainFrameFixture {
protected:
    // The window on screen at its default size, laid out and with the rows
    // fitted to it.
    korvid_test::TestMainFrame& Shown() {
        auto& frame = Frame();
        frame.Show();
        frame.Pass();
        korvid_test::PumpEvents();
        frame.Pass();
        korvid_test::PumpEvents();
        return frame;
    }

    void ManyImages(size_t count) {
        std::vector<std::pair<std::wstring, std::string>> discs;
        for (size_t i = 0; i < count; ++i) {
            discs.emplace_back(L"disc" + std::to_wstring(100 + i) + L".ldimg", "Disc " + std::to_string(i));
        }
        worker_.AddDrive(L"/media/korvid/", discs, discs.front().first);
    }

    // Both drawers open: errors listed, the update description shown with
    // an install under way.
    void OpenBothDrawers(korvid_test::TestMainFrame& frame) {
        worker_.LogError("first error");
        worker_.LogError("second error");
        frame.Pass();
        korvid_test::ClickOn(frame.m_errorExpandBitmap);
        drawer_.visible = true;
        drawer_.expanded = true;
        drawer_.installing = true;
        drawer_.text =
            "Korvid Manager is at v1.0.25 and can be updated to v1.0.26\n"
            "The Korvid drive at /media/korvid/ can be updated.\n";
        frame.Pass();
        korvid_test::PumpEvents();
        frame.Pass();
        korvid_test::PumpEvents();
    }
};

TEST_F(MainFrameLookTest, TextsSitOnTheCentreLineOfTheButtonsBesideThem) {
    worker_.AddBoard("127.0.1.9");
    drawer_.visible = true;
    drawer_.installing = true;
    drawer_.text = "Korvid Manager update is downloading.  ";
    auto& frame = Shown();
    worker_.LogError("an error");
    frame.Pass();
    korvid_test::PumpEvents();
    ASSERT_TRUE(frame.m_errorDrawer->IsShown());
    ASSERT_TRUE(frame.m_deviceLogPanel->IsShown());

    struct Case {
        const char* name;
        wxWindow* text;
        wxWindow* button;
    };
    const Case cases[] = {
        {"errors", frame.m_errorTitle, frame.m_clearErrorsButton},
        {"update drawer", frame.m_updateText, frame.m_updateAllButton},
        {"install gauge", frame.m_installGauge, frame.m_cancelInstallButton},
        {"board log note", FindChildren<wxStaticText>(frame.m_deviceLogPanel).back(), frame.m_copyLogButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CentreY(c.text), CentreY(c.button), 2);
    }
}

// The gauge is as tall as a line of text at least, not a thin stripe.
TEST_F(MainFrameLookTest, TheInstallGaugeHasTheHeightOfALineOfText) {
    drawer_.visible = true;
    drawer_.installing = true;
    drawer_.progress = 0.5;
    auto& frame = Shown();
    ASSERT_TRUE(frame.m_installPanel->IsShown());
    EXPECT_GE(frame.m_installGauge->GetSize().y, frame.m_installGauge->GetCharHeight());
    EXPECT_EQ(frame.m_installGauge->GetValue(), 50);
}

// The growing last column has no title: its cell in the title row shows
// neither a border nor a colour of its own.
// The title strip goes on past the last title to the table's right edge; its
// last cell holds no title, only the note on missing disc names.
TEST_F(MainFrameLookTest, TheTitleStripSpansTheTableWidth) {
    ManyImages(3);
    for (bool advanced : {false, true}) {
        SCOPED_TRACE(advanced);
        config_.SetShowAdvanced(advanced);
        auto& frame = Shown();
        wxCommandEvent toggle(wxEVT_CHECKBOX);
        toggle.SetInt(advanced ? 1 : 0);
        frame.OnCheckedShowAdvanced(toggle);
        frame.Pass();
        const auto rows = TableCells();
        ASSERT_FALSE(rows.empty());
        for (size_t column = 0; column + 1 < rows.front().size(); ++column) {
            EXPECT_NE(FindChild<wxStaticText>(rows.front()[column]), nullptr) << column;
        }
        wxWindow* last = rows.front().back();
        EXPECT_EQ(last->GetWindowStyleFlag() & wxBORDER_MASK, long(wxBORDER_SIMPLE));
        EXPECT_FALSE(last->UseBgCol());
        auto* note = FindChild<wxStaticText>(last);
        ASSERT_NE(note, nullptr);
        const int right = last->GetPosition().x + last->GetSize().x;
        EXPECT_GE(right, frame.m_discPanel->GetClientSize().x - 30) << "the strip stops short of the edge";
    }
}

TEST_F(MainFrameLookTest, TheDriveSummaryHasOneEllipsisAtMostAndNamesTheDrive) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, std::string>> discs;
        std::string shown;  // empty: only the ellipsis rule is checked
    };
    const Case cases[] = {
        {"long name and more images",
         {{L"a.ldimg", "Starfall Pursuit (demo) of the far away galaxy"}, {L"b.ldimg", "Other"}},
         ""},
        {"first image unnamed", {{L"a.ldimg", ""}, {L"b.ldimg", "Space Ace"}}, "Space Ace..."},
        {"no image named", {{L"00018.ldimg", ""}, {L"00114.ldimg", ""}}, "00018.ldimg..."},
        {"one unnamed image", {{L"00018.ldimg", ""}}, "00018.ldimg"},
        {"no images", {}, "No disc images installed"},
    };
    int drive = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker_.drives.clear();
        // A root of its own each time: the facade tells a new drive by its
        // root and its disc names, and unnamed images have none.
        worker_.AddDrive(L"/media/korvid" + std::to_wstring(++drive) + L"/", c.discs);
        auto& frame = Frame();
        frame.Pass();
        const auto entries = SideBar();
        ASSERT_EQ(entries.size(), 1u);
        const std::string summary = entries.front().texts.back();
        EXPECT_LE(Count(summary, "..."), 1u) << summary;
        EXPECT_NE(summary, "...");
        if (!c.shown.empty()) {
            EXPECT_EQ(summary, c.shown);
        }
    }
    // The long name keeps its start and shows whole in the tooltip.
    worker_.drives.clear();
    worker_.AddDrive(L"/media/korvid/", cases[0].discs);
    Frame().Pass();
    const auto texts = FindChildren<wxStaticText>(SideBarPanel(0));
    EXPECT_EQ(Utf8(texts.back()->GetLabelText()).substr(0, 8), "Starfall");
    EXPECT_EQ(Utf8(texts.back()->GetToolTipText()), cases[0].discs[0].second + "...");
}

TEST_F(MainFrameLookTest, TheHintUsesTheWidthOfTheSideBar) {
    worker_.idsLoaded = true;
    auto& frame = Shown();
    ASSERT_EQ(SideBarNotes().size(), 1u);
    wxStaticText* hint = nullptr;
    for (wxSizerItem* item : frame.m_sideBarSizer->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(item->GetWindow())) hint = text;
    }
    ASSERT_NE(hint, nullptr);
    EXPECT_GT(hint->GetSize().x, 150);
    EXPECT_LE(hint->GetSize().x, frame.m_sideBar->GetClientSize().x);
}

// At the default size, with the error list and the update description both
// open and an install under way, the table still shows five rows or more,
// all of them inside its panel.
TEST_F(MainFrameLookTest, FiveRowsShowAtTheDefaultSizeWithBothDrawersOpen) {
    ManyImages(40);
    auto& frame = Shown();
    OpenBothDrawers(frame);
    ASSERT_TRUE(frame.m_errorText->IsShown());
    ASSERT_TRUE(frame.m_installPanel->IsShown());

    const auto rows = TableCells();
    ASSERT_GE(rows.size(), 6u) << "the title row and five rows";
    const int panelBottom = frame.m_discPanel->GetScreenPosition().y + frame.m_discPanel->GetClientSize().y;
    for (size_t r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        wxWindow* cell = rows[r].front();
        EXPECT_TRUE(cell->IsShownOnScreen());
        EXPECT_LE(cell->GetScreenPosition().y + cell->GetSize().y, panelBottom);
    }
}

}  // namespace
