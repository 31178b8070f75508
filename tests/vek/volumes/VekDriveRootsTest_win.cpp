#include "vek/volumes/vek_drive_roots.h"

#include <gtest/gtest.h>

namespace {

// Every letter from C to Z in order, each with its ":\"; the floppy letters
// A and B are never looked at.
TEST(DriveRootsWinTest, CandidatesAreTheDriveLettersCToZ) {
    const std::vector<std::wstring> roots = drive_candidate_roots();
    ASSERT_EQ(24u, roots.size());
    for (size_t i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(L'C' + i)) + L":\\", roots[i]);
    }
}

}  // namespace
