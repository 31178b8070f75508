// Shortening a name in its middle without losing what tells it apart.
#include "ui/panels/NameShortener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One unit of width per character.
int Chars(const wxString& text) { return static_cast<int>(text.length()); }

std::string Utf8(const wxString& text) { return text.utf8_string(); }

TEST(NameShortenerTest, TheNumberThatTellsNamesApartStaysWhole) {
    const std::wstring tail = L"_with_a_file_name_much_longer_than_any_column_so_that_it_has_to_be_shortened.ldimg";
    std::vector<std::wstring> names;
    for (const wchar_t* number : {L"00010", L"00011", L"00012", L"00013"}) {
        names.push_back(L"older_disc_" + std::wstring(number) + tail);
    }
    names.push_back(L"dragons_lair.ldimg");
    // Sorting puts names with the longest common start next to each other. It also fixes the
    // indexes used below: dragons_lair.ldimg comes first, then the numbers 00010 to 00013 at 1 to
    // 4.
    std::sort(names.begin(), names.end());
    std::vector<std::string> shown;
    for (const std::wstring& name : names) {
        const size_t keep = NameShortener::DistinctLength(names, name);
        shown.push_back(Utf8(NameShortener::Shorten(name, keep, Chars, 40)));
    }
    // Its 18 characters fit into the 40 allowed, so it stays as it is.
    EXPECT_EQ(shown[0], "dragons_lair.ldimg");
    for (size_t i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]);
        EXPECT_LE(shown[i].size(), 40u);
        // rfind() with position 0 tests for a prefix: shown[1] has to start with older_disc_00010,
        // shown[4] with older_disc_00013.
        EXPECT_EQ(shown[i].rfind("older_disc_0001" + std::to_string(i - 1), 0), 0u);
        EXPECT_NE(shown[i].find("..."), std::string::npos);
        EXPECT_EQ(shown[i].substr(shown[i].size() - 6), ".ldimg");
    }
}

TEST(NameShortenerTest, DistinctLengthCases) {
    struct Case {
        const char* name;
        std::vector<std::wstring> sorted;
        std::wstring of;
        // How many leading characters tell the name from its neighbours. disc_013_a shares seven
        // with disc_012_a and parts at the eighth, giving 8. beta differs from alpha at once, yet
        // its whole word counts, giving 4. disc is the start of disc_2, so all of its 4 characters
        // count. A name without neighbours needs none.
        size_t length;
    };
    const Case cases[] = {
        {"alone", {L"abc_1.x"}, L"abc_1.x", 0},
        {"differs in a number", {L"disc_012_a", L"disc_013_a"}, L"disc_013_a", 8},
        {"differs at the start", {L"alpha", L"beta"}, L"beta", 4},
        {"a prefix of its neighbour", {L"disc", L"disc_2"}, L"disc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameShortener::DistinctLength(c.sorted, c.of), c.length);
    }
}

TEST(NameShortenerTest, WithoutRoomForTheDistinctPartBothEndsShare) {
    EXPECT_EQ(Utf8(NameShortener::Shorten("short.ldimg", 3, Chars, 40)), "short.ldimg");
    // The dots take 3 of the 11 units, and the 8 left are split into 4 at each end.
    EXPECT_EQ(Utf8(NameShortener::Shorten("abcdefghijklmnopqrstuvwxyz", 0, Chars, 11)), "abcd...wxyz");
    // A distinct part of 20 cannot fit into those 8, so the even split is used again.
    EXPECT_EQ(Utf8(NameShortener::Shorten("abcdefghijklmnopqrstuvwxyz", 20, Chars, 11)), "abcd...wxyz");
    // A distinct part of 6 does fit: the start gets 6 and the end the 2 that remain.
    EXPECT_EQ(Utf8(NameShortener::Shorten("abcdefghijklmnopqrstuvwxyz", 6, Chars, 11)), "abcdef...yz");
    // A distinct start within the half that shows anyway changes nothing.
    EXPECT_EQ(Utf8(NameShortener::Shorten("abcdefghijklmnopqrstuvwxyz", 2, Chars, 11)), "abcd...wxyz");
}

}  // namespace
