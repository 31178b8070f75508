#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "support/WideText.h"
#include "vek/streams/FileReplacer.h"
#include "vek/text/vekm.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

using korvid_test::Wide;

TEST(FileReplacerTest, ReplacesShorterAndLongerContentAndLeavesNoTemporaryFile) {
    korvid_test::TempDir dir;
    const std::string target = dir.write("f.txt", "a much longer old content");
    const std::string temp = target + ".tmp";
    EXPECT_EQ(FileReplacer::Replace(Wide(target), Wide(temp), "new"), FileReplacer::Result::Done);
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_FALSE(PathExists(temp));
    EXPECT_EQ(FileReplacer::Replace(Wide(target), Wide(temp), std::string(3 << 20, 'x')), FileReplacer::Result::Done);
    EXPECT_EQ(ReadFileBytes(target).size(), size_t(3 << 20));
}

TEST(FileReplacerTest, TemporaryFileThatCannotBeCreatedLeavesTargetAlone) {
    korvid_test::TempDir dir;
    const std::string target = dir.write("f.txt", "old");
    EXPECT_EQ(FileReplacer::Replace(Wide(target), Wide(dir.file("missing/f.tmp")), "new"),
              FileReplacer::Result::CannotCreate);
    EXPECT_EQ(ReadFileBytes(target), "old");
}

TEST(FileReplacerTest, FolderInTheTargetsPlaceRemovesTheTemporaryFileAndKeepsTheFolder) {
    korvid_test::TempDir dir;
    // A folder in the target's place cannot be replaced by a file: the file
    // cannot be created there.
    const std::string target = dir.mkdir("busy");
    dir.write("busy/keep", "k");
    const std::string temp = dir.file("f.tmp");
    EXPECT_EQ(FileReplacer::Replace(Wide(target), Wide(temp), "new"), FileReplacer::Result::CannotCreate);
    EXPECT_FALSE(PathExists(temp));
    EXPECT_EQ(ReadFileBytes(target + "/keep"), "k");
}

// The folder may be a drive someone prepared: a link at the temporary name
// (or at the target) must not carry the new bytes into a file elsewhere.
TEST(FileReplacerTest, PlantedLinksAreReplacedNotWrittenThrough) {
    const struct {
        const char* name;
        const char* linkAt;  // "temp" or "target"
        bool dangling;       // the link points to a file that does not exist
    } cases[] = {
        {"link at the temporary name", "temp", false},
        {"dangling link at the temporary name", "temp", true},
        {"link at the target", "target", false},
        {"dangling link at the target", "target", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        korvid_test::TempDir dir;
        const std::string outside = c.dangling ? dir.file("outside/none") : dir.write("outside/file", "keep");
        dir.mkdir("drive");
        const std::string target = dir.file("drive/policy.json.txt");
        const std::string temp = target + ".tmp";
        std::filesystem::create_symlink(outside, std::string(c.linkAt) == "temp" ? temp : target);

        EXPECT_EQ(FileReplacer::Replace(Wide(target), Wide(temp), "new"), FileReplacer::Result::Done);
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_FALSE(PathExists(temp) || std::filesystem::is_symlink(temp));
        if (c.dangling) {
            EXPECT_FALSE(PathExists(outside));
        } else {
            EXPECT_EQ(ReadFileBytes(outside), "keep");
        }
    }
}

// A stale file from a save cut short is no obstacle.
TEST(FileReplacerTest, StaleTemporaryFileIsReplaced) {
    korvid_test::TempDir dir;
    const std::string target = dir.file("f.txt");
    const std::string temp = dir.write("f.txt.tmp", std::string(100, 'o'));
    EXPECT_EQ(FileReplacer::Replace(Wide(target), Wide(temp), "new"), FileReplacer::Result::Done);
    EXPECT_EQ(ReadFileBytes(target), "new");
}

}  // namespace
