// The status line on its own: a frame holding only its widgets, given the
// facts a polling pass reads from the updater and the worker.
#include "ui/panels/StatusLine.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>

namespace {

// Each test gets a fresh frame, panel, text and column, built by the member initialisers before
// the constructor body puts the panel into the column. The frame owns the widgets and, through
// SetSizer, the column, so Destroy() is the one release they need.
class StatusLineTest : public ::testing::Test {
protected:
    StatusLineTest() {
        frame_->SetSizer(column_);
        column_->Add(panel_);
        panel_->Hide();
    }
    ~StatusLineTest() override { frame_->Destroy(); }

    std::string Shown() const { return std::string(text_->GetLabelText().utf8_str()); }

    // Declaration order matters here: the panel needs the frame as its parent, the text needs the
    // panel, and line_ takes the panel, the text and the column.
    wxFrame* frame_ = new wxFrame(nullptr, wxID_ANY, "status");
    wxPanel* panel_ = new wxPanel(frame_);
    wxStaticText* text_ = new wxStaticText(panel_, wxID_ANY, "");
    wxBoxSizer* column_ = new wxBoxSizer(wxVERTICAL);
    StatusLine line_{{panel_, text_, column_}};
};

TEST_F(StatusLineTest, TheWordFollowsTheFacts) {
    struct Case {
        UpdateStatus launcher;
        bool idsLoaded;
        bool controlFileLoaded;
        bool drivesFound;
        const char* word;
    };
    // Rows two and three differ only in the control file: with the ids loaded, CHECKING without
    // that file reads as unreachable, while row one, with the ids still missing, stays at
    // "Checking".
    const Case cases[] = {
        {UPDATE_STATUS_CHECKING, false, false, false, "Checking"},
        {UPDATE_STATUS_CHECKING, true, true, false, "Checking"},
        {UPDATE_STATUS_CHECKING, true, false, false, "Update server unreachable"},
        {UPDATE_STATUS_UNAVAILABLE, false, true, true, "Downloading"},
        {UPDATE_STATUS_UNAVAILABLE, true, true, false, "Discovering"},
        {UPDATE_STATUS_INSTALLED, true, true, true, "Ready"},
        {UPDATE_STATUS_AVAILABLE, true, true, true, "Working"},
        {UPDATE_STATUS_DOWNLOADING, false, true, false, "Working"},
        {UPDATE_STATUS_ERROR, true, true, true, "Something went horribly wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        line_.Show({c.launcher, c.idsLoaded, c.controlFileLoaded, c.drivesFound});
        EXPECT_TRUE(panel_->IsShown());
        EXPECT_EQ(Shown(), c.word);
    }
    line_.Hide();
    EXPECT_FALSE(panel_->IsShown());
}

}  // namespace
