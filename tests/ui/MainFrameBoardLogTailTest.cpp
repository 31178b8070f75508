// A board that streams for long: the window keeps the newest 4 MiB of its
// log (what "Copy log" copies) and its box shows the newest 1 MiB or so of
// that, whole lines, whether the text comes slowly or floods in.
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
constexpr size_t kShown = 1u << 20;
constexpr size_t kLine = 64;

class MainFrameBoardLogTailTest : public MainFrameFixture {
protected:
    // Selects the only board and sends `pieces` pieces of `lines` lines each,
    // one polling pass apiece.
    void Stream(size_t pieces, size_t lines)
    {
        auto& frame = Frame();
        worker_.AddBoard("127.0.0.5");
        frame.Pass();
        ASSERT_TRUE(frame.m_deviceLogPanel->IsShown());
        for (size_t i = 0; i < pieces; ++i) {
            const std::string text = Lines(i * lines, lines);
            sent += text;
            worker_.boardText = text;
            frame.Pass();
        }
    }

    std::string Box() { return Utf8(Frame().m_deviceLogText->GetValue()); }

    std::string Copied()
    {
        wxCommandEvent copy;
        Frame().OnCopyLog(copy);
        std::string copied;
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) copied = Utf8(data.GetText());
            wxTheClipboard->Close();
        }
        return copied;
    }

    std::string Newest(size_t bytes) const { return sent.substr(sent.size() - bytes); }

    // Lines of kLine bytes each, numbered from `first`.
    static std::string Lines(size_t first, size_t count)
    {
        std::string text;
        char line[kLine + 1];
        for (size_t i = first; i < first + count; ++i) {
            std::snprintf(line, sizeof line, "line %08zu: seek ok, chapter 3 of 12, frames 1200 to 1260 \xC3\xA9\n", i);
            text += line;
        }
        return text;
    }

    std::string sent;
};

TEST_F(MainFrameBoardLogTailTest, AFloodShowsTheNewestLinesAndKeepsTheNewest4MiB)
{
    ASSERT_EQ(Lines(0, 1).size(), kLine);
    // 6 MiB in pieces of 1.5 MiB: each is more than the box takes in a pass.
    Stream(4, (3u << 19) / kLine);
    EXPECT_TRUE(Box() == Newest(kShown / 4)) << "the box holds " << Box().size() << " bytes";

    // Text that comes slowly again is appended.
    sent += "the end\n";
    worker_.boardText = "the end\n";
    Frame().Pass();
    EXPECT_TRUE(Box() == Newest(kShown / 4 + 8)) << "the box holds " << Box().size() << " bytes";
    EXPECT_TRUE(Copied() == Newest(kKept + 8)) << "copied the wrong part";
}

TEST_F(MainFrameBoardLogTailTest, SlowTextDropsTheOldestLinesOfTheBoxOnceItPassesItsSize)
{
    // 1.5 MiB in pieces of 128 KiB: the box passes 1.25 MiB on the 11th and
    // goes back to 1 MiB; the 12th is appended.
    const size_t piece = (128u << 10) / kLine;
    Stream(12, piece);
    EXPECT_TRUE(Box() == Newest(kShown + piece * kLine)) << "the box holds " << Box().size() << " bytes";
    EXPECT_TRUE(Copied() == sent) << "copied the wrong part";
}

}  // namespace
