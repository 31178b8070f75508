// The error drawer at the top of the right-hand column: the errors the
// worker logged since the user last cleared them.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>

#include "MainFrameFixture.h"

namespace {

using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

// Errors are logged into the fake worker, a polling pass carries them to the window, and the
// drawer's widgets are then read back. One test follows the count through clearing and a new
// error, the other opens and closes the list by clicking the picture. The title must match the
// count and this suffix word for word.
const char kErrorsSuffix[] = " errors have occurred since they were last cleared";

class MainFrameErrorDrawerTest : public MainFrameFixture {
protected:
    // Loads the picture from the source tree for its size alone. A bitmap on screen is recognised
    // by its dimensions, so collapsed and expanded can be told apart only while the two files
    // differ in size.
    wxSize PictureSize(const char* name) {
        wxImage image(wxString::FromUTF8(KORVID_SOURCE_DIR "/resources/manager_pics/") + name);
        return image.GetSize();
    }
};

TEST_F(MainFrameErrorDrawerTest, ErrorDrawerCountsTheErrorsAndClearHidesIt) {
    auto& frame = Frame();
    worker_.LogError("first");
    worker_.LogError("second");
    frame.Pass();
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_errorTitle->GetLabelText()), std::string("2") + kErrorsSuffix);
    EXPECT_FALSE(frame.m_errorText->IsShown());
    EXPECT_EQ(frame.m_errorExpandBitmap->GetBitmap().GetSize(), PictureSize("collapsed.png"));

    wxCommandEvent click;
    frame.OnClearErrors(click);
    frame.Pass();
    EXPECT_FALSE(frame.m_errorDrawer->IsShown());

    worker_.LogError("third");
    frame.Pass();
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
    // The count starts again after clearing: two errors before and one since give "1", not "3".
    EXPECT_EQ(Utf8(frame.m_errorTitle->GetLabelText()), std::string("1") + kErrorsSuffix);
}

TEST_F(MainFrameErrorDrawerTest, ErrorPictureTogglesTheListOldestFirst) {
    auto& frame = Frame();
    worker_.LogError("first");
    frame.Pass();
    // Logged after a pass of its own, so the list has to join errors from separate passes; the two
    // escaped bytes are one UTF-8 letter that must survive.
    worker_.LogError("second: caf\xc3\xa9");
    frame.Pass();
    EXPECT_EQ(Utf8(frame.m_errorTitle->GetLabelText()), std::string("2") + kErrorsSuffix);

    korvid_test::ClickOn(frame.m_errorExpandBitmap);
    frame.Pass();
    EXPECT_TRUE(frame.m_errorText->IsShown());
    EXPECT_EQ(Utf8(frame.m_errorText->GetValue()), "first\nsecond: caf\xc3\xa9\n");
    EXPECT_EQ(frame.m_errorExpandBitmap->GetBitmap().GetSize(), PictureSize("expanded.png"));

    korvid_test::ClickOn(frame.m_errorExpandBitmap);
    frame.Pass();
    EXPECT_FALSE(frame.m_errorText->IsShown());
    EXPECT_EQ(frame.m_errorExpandBitmap->GetBitmap().GetSize(), PictureSize("collapsed.png"));
}

}  // namespace
