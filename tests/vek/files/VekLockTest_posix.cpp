// What only POSIX shows of the lock: planted links and pipes, and a holder
// killed outright.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "vek/files/vek_lock.h"
#include "vek/files/vek_sync.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::TempDir;

std::wstring Wide(const std::string& utf8) { return vekm::str_conv(utf8); }

TEST(VekLockPosix, APlantedLinkOrPipeIsNeverFollowed) {
    TempDir dir;
    const std::string outside = dir.write("outside.txt", "keep");
    std::filesystem::create_symlink(outside, dir.file("link.lock"));
    // The target of this link does not exist. A take that created files through links would bring
    // it into being, which the last existence check would show.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling.lock"));
    // Opening a pipe can block until its other end is opened, so the take has to fail here and not
    // hang.
    ASSERT_EQ(::mkfifo(dir.file("pipe.lock").c_str(), 0600), 0);
    for (const char* name : {"link.lock", "dangling.lock", "pipe.lock"}) {
        SCOPED_TRACE(name);
        vek_lock* lock = nullptr;
        EXPECT_EQ(vek_lock_take(Wide(dir.file(name)), &lock), VEK_LOCK_FAILED);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    // The link's target exists, so the false result comes from the link and not from a missing
    // file.
    EXPECT_FALSE(vek_flush_file(Wide(dir.file("link.lock"))));
}

TEST(VekLockPosix, AKilledHolderLetsGo) {
    TempDir dir;
    const std::wstring path = Wide(dir.file("killed.lock"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        vek_lock* lock = nullptr;
        // The child reports by one byte, because a failed assertion in its copy of the test would
        // not reach the parent.
        const char taken = vek_lock_take(path, &lock) == VEK_LOCK_TAKEN ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        // The child must not leave this block: it would run the parent's steps and clean up the
        // shared folder.
        for (;;) ::pause();
    }
    char taken = 0;
    // This blocking read makes the parent wait until the child has tried the lock.
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    vek_lock* lock = nullptr;
    EXPECT_EQ(vek_lock_take(path, &lock), VEK_LOCK_HELD);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child was reaped just before, so its descriptors are closed and the take cannot race
    // with its exit.
    EXPECT_EQ(vek_lock_take(path, &lock), VEK_LOCK_TAKEN);
    vek_lock_release(lock);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
