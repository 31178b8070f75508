// The Linux side of the cache folder and the small services: the folder under
// XDG_DATA_HOME, links, and where the program may replace itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "services/CacheDir.h"
#include "services/FileUtil.h"
#include "services/Platform.h"
#include "support/EnvGuard.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

std::wstring Wide(const std::string& path) { return vekm::str_conv(path); }

class CacheDirTest : public ::testing::Test {
protected:
    korvid_test::TempDir data_;
    korvid_test::EnvGuard xdg_{"XDG_DATA_HOME", data_.path() + "/deeper/share"};
};

TEST_F(CacheDirTest, CreatesTheFolderOnceAndAnswersTheSamePath) {
    const std::wstring expected = Wide(data_.path() + "/deeper/share/KorvidCache");
    EXPECT_EQ(CacheDir::GetCacheDir(), expected);
    EXPECT_TRUE(PathExists(data_.path() + "/deeper/share/KorvidCache"));
    data_.write("deeper/share/KorvidCache/config.json.txt", "kept");
    EXPECT_EQ(CacheDir::GetCacheDir(), expected);
    EXPECT_EQ(FileUtil::CreateInstance()->GetCacheDir(), expected);
    EXPECT_EQ(ReadFileBytes(data_.file("deeper/share/KorvidCache/config.json.txt")), "kept");
}

TEST_F(CacheDirTest, FallsBackToTheHomeFolder) {
    korvid_test::EnvGuard noXdg("XDG_DATA_HOME", std::nullopt);
    korvid_test::EnvGuard home("HOME", data_.path());
    EXPECT_EQ(CacheDir::GetCacheDir(), Wide(data_.path() + "/.local/share/KorvidCache"));
}

// A file where a folder must go stops even root.
TEST_F(CacheDirTest, FailsWhenTheFolderCannotBeMade) {
    data_.write("blocker", "a file, not a folder");
    korvid_test::EnvGuard xdg("XDG_DATA_HOME", data_.path() + "/blocker/share");
    const std::string message = "Could not create Korvid cache folder " + data_.path() +
                                "/blocker/share/KorvidCache: it or a folder above it cannot be made there (a file in "
                                "the way, no permission, or a read-only or full disk)";
    EXPECT_THROW_MSG(CacheDir::GetCacheDir(), message);
    EXPECT_THROW_MSG(FileUtil::CreateInstance()->GetCacheDir(), message);
}

TEST_F(CacheDirTest, FailsWithoutAnyDataFolder) {
    korvid_test::EnvGuard noXdg("XDG_DATA_HOME", std::nullopt);
    korvid_test::EnvGuard noHome("HOME", std::nullopt);
    EXPECT_THROW_MSG(CacheDir::GetCacheDir(),
                     "Could not create Korvid cache folder: this user has no data folder (HOME or XDG_DATA_HOME on "
                     "Linux, APPDATA on Windows, names none)");
}

// A link at the path (a dangling one too) is replaced by the new file; the
// file it points to is neither written nor made.
TEST(FileUtilLinkTest, CreateReplacesALinkInsteadOfWritingThroughIt) {
    korvid_test::TempDir dir_;
    std::shared_ptr<IFileUtil> files_ = FileUtil::CreateInstance();
    const std::string victim = dir_.write("outside/victim", "precious");
    const struct {
        const char* name;
        std::string pointsTo;
    } cases[] = {{"link.zip", victim}, {"dangling.zip", dir_.file("outside/made")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        std::filesystem::create_symlink(c.pointsTo, path);
        auto stream = files_->Create(Wide(path));
        ASSERT_EQ(stream->Write("new", 3), 3u);
        stream.reset();
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(ReadFileBytes(path), "new");
    }
    EXPECT_EQ(ReadFileBytes(victim), "precious");
    EXPECT_FALSE(PathExists(dir_.file("outside/made")));
}

TEST(PlatformTest, ThisBuildIsLinux) { EXPECT_EQ(Platform::CreateInstance()->GetPlatform(), PLATFORM_LINUX_X86); }

// The program can be replaced only in a folder of the user's own: not in
// the package manager's folders (root could write there), not through a
// link into them, not where the user cannot write.
TEST(PlatformTest, ProgramCanBeReplacedOnlyInAFolderOfTheUsersOwn) {
    korvid_test::TempDir dir;
    dir.mkdir("install");
    dir.mkdir("locked");
    std::filesystem::create_directory_symlink("/usr/share", dir.file("into-usr"));
    std::filesystem::permissions(dir.file("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct Case {
        const char* name;
        std::string folder;
        bool replaceable;
        bool skipForRoot;  // root may write anywhere
    };
    const Case cases[] = {
        {"user folder", dir.file("install"), true, false},     {"system programs", "/usr/bin", false, false},
        {"package data", "/usr/share", false, false},          {"link into /usr", dir.file("into-usr"), false, false},
        {"missing folder", dir.file("missing"), false, false}, {"read-only folder", dir.file("locked"), false, true},
    };
    auto platform = Platform::CreateInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.skipForRoot && geteuid() == 0) continue;
        EXPECT_EQ(platform->CanReplaceProgramIn(Wide(c.folder)), c.replaceable);
    }
}

}  // namespace
