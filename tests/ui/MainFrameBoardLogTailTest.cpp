// A board that streams for long: the window keeps and shows the newest 4 MiB
// of its log, from a line start, and "Copy log" copies exactly that.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstdio>
#include <string>

#include "MainFrameFixture.h"

namespace {

using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

constexpr size_t kKept = 4u << 20;

class MainFrameBoardLogTailTest : public MainFrameFixture {};

// Lines of 64 bytes each, numbered from `first`.
std::string Lines(size_t first, size_t count)
{
    std::string text;
    char line[65];
    for (size_t i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, "line %08zu: seek ok, chapter 3 of 12, frames 1200 to 1260 \xC3\xA9\n", i);
        text += line;
    }
    return text;
}

TEST_F(MainFrameBoardLogTailTest, ALongBoardLogKeepsAndShowsItsNewestWholeLines)
{
    ASSERT_EQ(Lines(0, 1).size(), 64u);
    worker_.AddBoard("10.0.0.5");
    auto& frame = Frame();
    frame.Pass();
    ASSERT_TRUE(frame.m_deviceLogPanel->IsShown());

    // 6 MiB in four pieces; the log is cut once it passes 5 MiB.
    const size_t piece = (3u << 19) / 64;
    std::string sent;
    for (size_t i = 0; i < 4; ++i) {
        const std::string text = Lines(i * piece, piece);
        sent += text;
        worker_.boardText = text;
        frame.Pass();
    }
    const std::string kept = sent.substr(sent.size() - kKept);
    EXPECT_TRUE(Utf8(frame.m_deviceLogText->GetValue()) == kept) << "the box does not hold the newest 4 MiB";

    // Below the next cut, new text is appended as before.
    worker_.boardText = "the end\n";
    frame.Pass();
    EXPECT_TRUE(Utf8(frame.m_deviceLogText->GetValue()) == kept + "the end\n");

    wxCommandEvent copy;
    frame.OnCopyLog(copy);
    std::string copied;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) copied = Utf8(data.GetText());
        wxTheClipboard->Close();
    }
    EXPECT_TRUE(copied == kept + "the end\n") << "copied " << copied.size() << " bytes";
}

}  // namespace
