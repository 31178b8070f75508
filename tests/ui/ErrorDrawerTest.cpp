// The error drawer on its own: a frame holding only its widgets, fed the
// lines a polling pass would take from the worker's log.
#include "ui/panels/ErrorDrawer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <list>
#include <string>

namespace {

const char kErrorsSuffix[] = " errors have occurred since they were last cleared";

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Members are initialised in the order they are declared, ahead of the constructor body: the
// frame, the drawer as its child, the widgets inside the drawer, and errors_ last, because it is
// handed pointers to the others.
class ErrorDrawerTest : public ::testing::Test {
protected:
    ErrorDrawerTest() {
        column_->Add(drawer_, 0, wxEXPAND);
        auto* row = new wxBoxSizer(wxVERTICAL);
        row->Add(picture_);
        row->Add(title_);
        row->Add(list_, 1, wxEXPAND);
        drawer_->SetSizer(row);
        frame_->SetSizer(column_);
        // Both start hidden, so the test can tell that polling shows the drawer and that toggling
        // shows the list.
        drawer_->Hide();
        list_->Hide();
    }
    // Destroying the frame takes its child windows and the sizers set on them along, so none of
    // them is deleted here.
    ~ErrorDrawerTest() override { frame_->Destroy(); }

    wxFrame* frame_ = new wxFrame(nullptr, wxID_ANY, "errors");
    wxPanel* drawer_ = new wxPanel(frame_);
    wxStaticBitmap* picture_ = new wxStaticBitmap(drawer_, wxID_ANY, wxNullBitmap);
    wxStaticText* title_ = new wxStaticText(drawer_, wxID_ANY, "");
    wxTextCtrl* list_ = new wxTextCtrl(drawer_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    wxBoxSizer* column_ = new wxBoxSizer(wxVERTICAL);
    ErrorDrawer errors_{{drawer_, picture_, title_, list_, column_}};
};

TEST_F(ErrorDrawerTest, ShowsWhatArrivedAndHidesOnceCleared) {
    errors_.Poll({});
    EXPECT_FALSE(drawer_->IsShown());

    errors_.Poll({"first", "second"});
    EXPECT_TRUE(drawer_->IsShown());
    EXPECT_EQ(Utf8(title_->GetLabelText()), std::string("2") + kErrorsSuffix);
    EXPECT_FALSE(list_->IsShown());

    // Arrives while the list is still collapsed: the count must go on from 2 to 3, and the list,
    // once expanded, must also hold the lines from before.
    errors_.Poll({"third: caf\xc3\xa9"});
    errors_.ToggleExpanded();
    errors_.Poll({});
    EXPECT_EQ(Utf8(title_->GetLabelText()), std::string("3") + kErrorsSuffix);
    EXPECT_TRUE(list_->IsShown());
    EXPECT_EQ(Utf8(list_->GetValue()), "first\nsecond\nthird: caf\xc3\xa9\n");

    // The drawer is looked at only after another empty pass, so the test leaves open which of the
    // two calls hides it.
    errors_.Clear();
    errors_.Poll({});
    EXPECT_FALSE(drawer_->IsShown());
}

}  // namespace
