// The small services: file utility and timer, alike on every platform. The
// cache folder, the platform and links are each platform's own
// (ServicesTest_posix.cpp, ServicesTest_win.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/FileUtil.h"
#include "services/Timer.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

// Runs the file utility against real files in a temporary folder and the timer against the process
// clock. Paths are built as narrow UTF-8 text and go through Wide on the way in, while error
// messages carry them in narrow form again, so the failure tests cover the conversion both ways.
std::wstring Wide(const std::string& path) { return vekm::str_conv(path); }

class FileUtilTest : public ::testing::Test {
protected:
    korvid_test::TempDir dir_;
    std::shared_ptr<IFileUtil> files_ = FileUtil::CreateInstance();
};

TEST_F(FileUtilTest, CreateReplacesAnExistingLongerFile) {
    const std::string path = dir_.write("launcher.zip", std::string(1000, 'o'));
    auto stream = files_->Create(Wide(path));
    // The old 1000 bytes are gone as soon as the file is created, before anything is written.
    EXPECT_EQ(stream->GetLength(), 0u);
    ASSERT_EQ(stream->Write("new", 3), 3u);
    ASSERT_TRUE(stream->Seek(0, VEK_SEEK_START));
    EXPECT_EQ(StreamHelpers::StreamToString(stream.get()), "new");
    // The stream is released before the file is read back by its path.
    stream.reset();
    EXPECT_EQ(ReadFileBytes(path), "new");
}

TEST_F(FileUtilTest, OpenAndReadFileGiveTheContent) {
    // The length is given because the constructor would otherwise stop at the NUL, after 5 of the
    // 17 bytes.
    const std::string content("bytes\0with a NUL\n", 17);
    const std::string path = dir_.write("manifest.json.txt", content);
    EXPECT_EQ(files_->ReadFile(Wide(path)), content);
    auto stream = files_->Open(Wide(path));
    EXPECT_EQ(StreamHelpers::StreamToString(stream.get()), content);
    // A refused write returns 0 and does not throw, so callers have to check the count.
    EXPECT_EQ(stream->Write("x", 1), 0u);
}

TEST_F(FileUtilTest, MissingFilesThrowWithTheirPath) {
    // The parent folder is missing too, so even Create fails: it makes no folders.
    const std::string missing = dir_.file("caf\xC3\xA9/missing.txt");
    EXPECT_THROW_MSG(files_->ReadFile(Wide(missing)), missing + " could not be opened");
    EXPECT_THROW_MSG(files_->Open(Wide(missing)), missing + " could not be opened");
    EXPECT_THROW_MSG(files_->Create(Wide(missing)), missing + " could not be opened");
}

TEST_F(FileUtilTest, ExistsAndDelete) {
    const std::string path = dir_.write("temp.pk3", "x");
    dir_.mkdir("folder");
    EXPECT_TRUE(files_->FileExists(Wide(path)));
    EXPECT_FALSE(files_->FileExists(Wide(dir_.file("folder"))));
    files_->Delete(Wide(path));
    EXPECT_FALSE(files_->FileExists(Wide(path)));
    // Deleting a file that is already gone is an error, not a silent success.
    EXPECT_THROW_MSG(files_->Delete(Wide(path)), "Delete failed:" + path);
}

TEST_F(FileUtilTest, CurrentDirIsAbsolute) {
    const std::wstring current = files_->GetCurrentDir();
    ASSERT_FALSE(current.empty());
    EXPECT_TRUE(std::filesystem::path(current).is_absolute());
}

TEST(TimerTest, FollowsTheProcessClock) {
    auto timer = Timer::CreateInstance();
    const uint32_t before = VekTimerUtil::RefreshTimer();
    const uint32_t ticks = timer->GetTicksMs();
    VekTimerUtil::MakeDelay(20);
    const uint32_t later = timer->GetTicksMs();
    // Unsigned differences stay right when the counter wraps: from 0xFFFFFFFE to 1 is 3. A timer
    // behind the clock would give a huge left side and fail.
    EXPECT_LE(ticks - before, later - before);
    EXPECT_GE(later - ticks, 20u);
}

}  // namespace
