#include "cli/LogCommand.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
// 1970-01-01 in 100-nanosecond ticks since 1601-01-01.
constexpr uint64_t kUnixEpoch = 116444736000000000ull;

TEST(LogCommand, TimestampIsUtcInIsoForm) {
    struct Case {
        uint64_t filetime;
        const char* text;
    };
    const Case cases[] = {
        {kUnixEpoch, "1970-01-01T00:00:00Z "},
        {kUnixEpoch + 951782400ull * kTicksPerSecond, "2000-02-29T00:00:00Z "},
        {kUnixEpoch + 1797582937ull * kTicksPerSecond + 9999999, "2026-12-18T08:35:37Z "},
        {0, "1601-01-01T00:00:00Z "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogCommand::Timestamp(c.filetime), c.text);
    }
}

// Text arrives in pieces that need not end with a line: the stamp goes at
// the start of each line, once.
TEST(LogCommand, StampsTheStartOfEachLineAcrossPieces) {
    bool atLineStart = true;
    std::string out = LogCommand::Stamped("one\ntw", "T ", atLineStart);
    EXPECT_FALSE(atLineStart);
    out += LogCommand::Stamped("o\n", "U ", atLineStart);
    EXPECT_TRUE(atLineStart);
    out += LogCommand::Stamped("\nthree", "V ", atLineStart);
    EXPECT_EQ(out, "T one\nT two\nV \nV three");
}

}  // namespace
