#include "cli/ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ProgressBar, FormatsPercentageSpeedAndTimeLeft) {
    struct Case {
        const char* name;
        uint64_t done;
        uint64_t total;
        uint32_t elapsedMs;
        bool bytes;
        const char* line;
    };
    const Case cases[] = {
        {"unknown total", 5, 0, 1000, true, "Job..."},
        {"too early for a speed", 10, 100, 100, true, "Job   10%"},
        {"nothing done yet", 0, 100, 5000, true, "Job    0%"},
        {"bytes", 1500000, 3000000, 1000, true, "Job   50%  1.5 MB/s  0:01 left"},
        {"slow and long", 1000, 4000000, 1000, true, "Job    0%  1.0 kB/s  1:06:39 left"},
        {"done", 3000000, 3000000, 2000, true, "Job  100%  1.5 MB/s"},
        {"not bytes", 2500, 10000, 5000, false, "Job   25%  0:15 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressBar::Format("Job", c.done, c.total, c.elapsedMs, c.bytes), c.line);
    }
}

// A log or a pipe gets a line per tenth of the way, not one per update.
TEST(ProgressBar, WritesPlainLinesPerTenthWhenNotOnATerminal) {
    std::ostringstream out;
    uint32_t now = 0;
    {
        ProgressBar bar(out, false, "Job", 100, [&] { return now; });
        for (uint64_t done = 0; done <= 100; done += 5) bar.Update(done);
    }
    EXPECT_EQ(out.str(),
              "Job    0%\nJob   10%\nJob   20%\nJob   30%\nJob   40%\nJob   50%\nJob   60%\nJob   70%\nJob   80%\n"
              "Job   90%\nJob  100%\n");
}

// A terminal gets one line redrawn in place, at most every 100 ms, ended
// when the work ends.
TEST(ProgressBar, RedrawsOneLineOnATerminal) {
    std::ostringstream out;
    uint32_t now = 0;
    {
        ProgressBar bar(out, true, "Job", 100, [&] { return now; });
        bar.Update(10);
        now = 50;
        bar.Update(20);  // too soon: not drawn
        now = 150;
        bar.Update(30);
        bar.Finish();
        bar.Update(90);  // after the end: ignored
    }
    EXPECT_EQ(out.str(), "\rJob   10%\x1b[K\rJob   30%\x1b[K\rJob   30%\x1b[K\n");
}

}  // namespace
