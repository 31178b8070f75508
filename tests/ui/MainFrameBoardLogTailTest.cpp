// A board that streams for long: the window keeps the newest 4 MiB of its
// log (what "Copy log" copies) and its box shows the newest 64 KiB or so of
// that, whole lines, whether the text comes slowly or floods in.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "MainFrameFixture.h"

namespace {

using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

constexpr size_t kKept = 4u << 20;
constexpr size_t kShown = 64u << 10;
constexpr size_t kLine = 64;
// The most one polling pass puts into the box; a flood shows its newest
// whole lines within that.
constexpr size_t kPass = 4u << 10;

class MainFrameBoardLogTailTest : public MainFrameFixture {
protected:
    // Selects the only board and sends `pieces` pieces of `lines` lines each,
    // one polling pass apiece.
    void Stream(size_t pieces, size_t lines) {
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

    std::string Copied() {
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
    static std::string Lines(size_t first, size_t count) {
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

TEST_F(MainFrameBoardLogTailTest, AFloodShowsTheNewestLinesAndKeepsTheNewest4MiB) {
    ASSERT_EQ(Lines(0, 1).size(), kLine);
    // 6 MiB in pieces of 1.5 MiB: each is more than the box takes in a pass.
    Stream(4, (3u << 19) / kLine);
    EXPECT_TRUE(Box() == Newest(kPass)) << "the box holds " << Box().size() << " bytes";

    // Text that comes slowly again is appended.
    sent += "the end\n";
    worker_.boardText = "the end\n";
    Frame().Pass();
    EXPECT_TRUE(Box() == Newest(kPass + 8)) << "the box holds " << Box().size() << " bytes";
    EXPECT_TRUE(Copied() == Newest(kKept + 8)) << "copied the wrong part";
}

TEST_F(MainFrameBoardLogTailTest, SlowTextDropsTheOldestLinesOfTheBoxOnceItPassesItsSize) {
    // 88 KiB in pieces of 4 KiB: the box passes 80 KiB on the 21st and goes
    // back to 64 KiB; the 22nd is appended.
    const size_t piece = kPass / kLine;
    Stream(22, piece);
    EXPECT_TRUE(Box() == Newest(kShown + piece * kLine)) << "the box holds " << Box().size() << " bytes";
    EXPECT_TRUE(Copied() == sent) << "copied the wrong part";
}

// A board sending one line that never ends: the box breaks it into lines a
// text box lays out cheaply and keeps only the newest of them, and takes in
// no more than a bounded amount per pass, while "Copy log" copies the text as
// it came, without the breaks.
TEST_F(MainFrameBoardLogTailTest, OneEndlessLineIsBrokenAndBoundedInTheBoxAndCopiedWhole) {
    constexpr size_t kShownLine = 512;
    auto& frame = Frame();
    worker_.AddBoard("127.0.0.5");
    frame.Pass();
    ASSERT_TRUE(frame.m_deviceLogPanel->IsShown());
    // Two-byte characters among one-byte ones, so a break inside a
    // character would show.
    std::string unit;
    while (unit.size() < 1000) unit += "seek ok \xC3\xA9tat ";
    struct Step {
        const char* name;
        size_t pieces;
        size_t pieceBytes;
        size_t boxAtMost;
    };
    const Step steps[] = {
        // Pieces of 4032 bytes, within what one pass takes in.
        {"slow pieces, past the box's size", 24, 3u << 10, kShown + kShown / 4},
        {"one flood in a pass", 1, 3u << 20, kPass},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (size_t i = 0; i < step.pieces; ++i) {
            std::string text;
            while (text.size() < step.pieceBytes) text += unit;
            sent += text;
            worker_.boardText = text;
            frame.Pass();
        }
        const std::string box = Box();
        size_t longest = 0;
        size_t line = 0;
        std::string joined;
        for (const char c : box) {
            if (c == '\n') {
                longest = std::max(longest, line);
                line = 0;
                continue;
            }
            ++line;
            joined += c;
        }
        EXPECT_LE(std::max(longest, line), kShownLine + 1);
        EXPECT_LE(joined.size(), step.boxAtMost);
        EXPECT_GT(joined.size(), step.boxAtMost / 2);
        // The box holds the newest text, whole characters, broken only.
        EXPECT_TRUE(joined == Newest(joined.size())) << "the box holds other text";
    }
    // About 3 MiB: below the 4 MiB beyond which the kept log is cut.
    EXPECT_TRUE(Copied() == sent) << "copied the wrong part";
}

}  // namespace
