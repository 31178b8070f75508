/*
 * Checks the text side of command lines without starting a process: escaping one argument, joining
 * a list and splitting a line. Free functions and their VekProcess counterparts are held to the
 * same results, in narrow and wide text. Escaping loses information, since quotes inside an
 * argument are dropped rather than preserved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Matchers.h"
#include "vek/process/VekProcess.h"
#include "vek/process/vek_process.h"

namespace {

using Args = std::vector<std::string>;

TEST(VekCmdline, EscapeArgDropsQuotesAndQuotesBlanks) {
    // Quotes are removed first and a space then adds a new pair, so a quoted "a b" comes back
    // unchanged. A tab adds none.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"\"", ""},
        {"plain", "plain"},
        {"a\"b", "ab"},
        {"a b", "\"a b\""},
        {"\"a b\"", "\"a b\""},
        {"back\\slash\ttab", "back\\slash\ttab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, escape_arg(c.in));
        EXPECT_EQ(c.out, VekProcess::escape_arg(c.in));
        std::wstring win(c.in.begin(), c.in.end()), wout(c.out.begin(), c.out.end());
        EXPECT_EQ(wout, escape_arg(win));
        EXPECT_EQ(wout, VekProcess::escape_arg(win));
    }
}

TEST(VekCmdline, CommandLineRoundTrip) {
    Args args = {"C:/x y/prog.exe", "a\"b", ""};
    std::string line = make_cmdline(args);
    // Each argument is followed by one blank, so the empty last one leaves two blanks at the end.
    EXPECT_EQ("\"C:/x y/prog.exe\" ab  ", line);
    EXPECT_EQ((Args{"C:/x y/prog.exe", "ab", ""}), unescape_cmdline(line));

    std::vector<std::wstring> wargs = {L"C:/x y/prog.exe", L"a\"b", L""};
    std::wstring wline = make_cmdline(wargs);
    EXPECT_EQ(L"\"C:/x y/prog.exe\" ab  ", wline);
    EXPECT_EQ((std::vector<std::wstring>{L"C:/x y/prog.exe", L"ab", L""}), VekProcess::unescape_cmdline(wline));
}

TEST(VekCmdline, UnescapeSplitsOnUnquotedBlanks) {
    // A blank ends an argument even if it is empty, but leftover text at the end counts only when
    // it isn't empty.
    struct Case {
        std::string in;
        Args out;
    } cases[] = {
        {"", {}},     {"a  b", {"a", "", "b"}}, {"a b ", {"a", "b"}}, {"\"a b\"c d", {"a bc", "d"}},
        {"\"\"", {}}, {"\"open", {"open"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, unescape_cmdline(c.in));
        EXPECT_EQ(c.out, VekProcess::unescape_cmdline(c.in));
    }
}

}  // namespace
