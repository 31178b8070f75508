// The system-kept lock and the write-through calls, on real files.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "vek/files/vek_lock.h"
#include "vek/files/vek_sync.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::TempDir;

std::wstring Wide(const std::string& utf8) { return vekm::str_conv(utf8); }

TEST(VekLock, OneHolderAtATimeUntilReleased) {
    TempDir dir;
    const std::wstring path = Wide(dir.file("held.lock"));
    vek_lock* first = nullptr;
    // This is an assertion because the later steps need a lock that is really held.
    ASSERT_EQ(vek_lock_take(path, &first), VEK_LOCK_TAKEN);
    ASSERT_NE(first, nullptr);

    // A second open file is kept out even within one process.
    vek_lock* second = nullptr;
    EXPECT_EQ(vek_lock_take(path, &second), VEK_LOCK_HELD);
    // A refused take leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(second, nullptr);

    // Only this release stands between the HELD above and the TAKEN below, as the path and the
    // call are the same.
    vek_lock_release(first);
    ASSERT_EQ(vek_lock_take(path, &second), VEK_LOCK_TAKEN);
    vek_lock_release(second);
    // Releasing null is accepted, so a caller can release without checking whether its take
    // succeeded.
    vek_lock_release(nullptr);
}

TEST(VekLock, ContentsOfALeftoverFileDoNotMatter) {
    TempDir dir;
    // A file of 4096 0xff bytes is not valid text of any kind, yet it must not stop the take.
    const std::string path = dir.write("leftover.lock", std::string(4096, '\xff'));
    vek_lock* lock = nullptr;
    ASSERT_EQ(vek_lock_take(Wide(path), &lock), VEK_LOCK_TAKEN);
    vek_lock_release(lock);
}

TEST(VekLock, NoLockOnAFolderOrAMissingFolder) {
    TempDir dir;
    dir.mkdir("folder");
    vek_lock* lock = nullptr;
    EXPECT_EQ(vek_lock_take(Wide(dir.file("folder")), &lock), VEK_LOCK_FAILED);
    EXPECT_EQ(vek_lock_take(Wide(dir.file("missing/x.lock")), &lock), VEK_LOCK_FAILED);
    EXPECT_EQ(vek_lock_take(L"", &lock), VEK_LOCK_FAILED);
    // The same pointer went through three failed takes and is still null.
    EXPECT_EQ(lock, nullptr);
}

TEST(VekSync, FlushesFilesAndFoldersThatAreThere) {
    TempDir dir;
    const std::string file = dir.write("sub/data.bin", "payload");
    EXPECT_TRUE(vek_flush_file(Wide(file)));
    EXPECT_TRUE(vek_flush_folder(Wide(dir.file("sub"))));
    // A missing file gives false, so a flush must not create it or count it as done.
    EXPECT_FALSE(vek_flush_file(Wide(dir.file("sub/missing.bin"))));
    EXPECT_FALSE(vek_flush_file(L""));
}

}  // namespace
