/*
 * Checks that the offset from BoardLogTailStart cuts a log down to at most the requested bytes,
 * beginning on a whole line or, failing that, a whole character.
 */
#include "worker/BoardLogTail.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TailCase {
    const char* name;
    std::string log;
    size_t keep;
    std::string kept;
};

TEST(BoardLogTailTest, KeepsTheNewestPartFromALineStartOrElseACharacterStart) {
    // With 14 bytes and keep 9 the cut falls at offset 5, inside "two", and moves on to 8. In
    // "abcdef\n" the only line feed would leave nothing, so the cut stays at 3.
    const TailCase cases[] = {
        {"short enough", "one\ntwo\n", 8, "one\ntwo\n"},
        {"empty", "", 0, ""},
        {"cut inside a line", "one\ntwo\nthree\n", 9, "three\n"},
        {"cut right after a line feed", "one\ntwo\nthree\n", 10, "two\nthree\n"},
        {"cut on a line feed", "one\ntwo\nthree\n", 11, "two\nthree\n"},
        {"unfinished last line", "one\ntwo\nthr", 6, "thr"},
        {"no line feed", "abcdef", 4, "cdef"},
        {"no line feed, cut inside a character",
         "ab\xC3\xA9"
         "cd",
         3, "cd"},
        {"only a final line feed", "abcdef\n", 4, "def\n"},
        {"incomplete last character", "ab\nc\xE2\x82", 3, "c\xE2\x82"},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.log.substr(BoardLogTailStart(c.log, c.keep)), c.kept);
    }
}

}  // namespace
