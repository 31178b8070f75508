/*
 * Runs Replace against real files in a temporary folder. Each test passes a target, a temporary
 * path and the new content, then checks the returned result together with what is left on disk.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "vek/FileReplacer.h"
#include "vek/vekm.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

std::wstring W(const std::string& s) { return vekm::FromUTF8ExW(s); }

TEST(FileReplacerTest, ReplacesShorterAndLongerContentAndLeavesNoTemporaryFile) {
    korvid_test::TempDir dir;
    const std::string target = dir.write("f.txt", "a much longer old content");
    const std::string temp = target + ".tmp";
    EXPECT_EQ(FileReplacer::Replace(W(target), W(temp), "new"), FileReplacer::Result::Done);
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_FALSE(PathExists(temp));
    // 3 << 20 is 3145728 bytes, so this round grows the target from the three bytes of "new",
    // where the first call shrank it.
    EXPECT_EQ(FileReplacer::Replace(W(target), W(temp), std::string(3 << 20, 'x')), FileReplacer::Result::Done);
    EXPECT_EQ(ReadFileBytes(target).size(), size_t(3 << 20));
}

TEST(FileReplacerTest, TemporaryFileThatCannotBeCreatedLeavesTargetAlone) {
    korvid_test::TempDir dir;
    const std::string target = dir.write("f.txt", "old");
    // The folder "missing" does not exist, so no temporary file can be made in it.
    EXPECT_EQ(FileReplacer::Replace(W(target), W(dir.file("missing/f.tmp")), "new"),
              FileReplacer::Result::CannotCreate);
    EXPECT_EQ(ReadFileBytes(target), "old");
}

TEST(FileReplacerTest, FolderInTheTargetsPlaceRemovesTheTemporaryFileAndKeepsTheFolder) {
    korvid_test::TempDir dir;
    // A folder in the target's place cannot be replaced by a file: the file
    // cannot be created there.
    const std::string target = dir.mkdir("busy");
    // Reading this file back at the end shows that the folder was neither removed nor emptied.
    dir.write("busy/keep", "k");
    const std::string temp = dir.file("f.tmp");
    EXPECT_EQ(FileReplacer::Replace(W(target), W(temp), "new"), FileReplacer::Result::CannotCreate);
    EXPECT_FALSE(PathExists(temp));
    EXPECT_EQ(ReadFileBytes(target + "/keep"), "k");
}

}  // namespace
