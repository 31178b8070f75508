/*
 * Exercises DriveLock over a temporary drive folder: one object takes the lock, a second on the
 * same root is refused and told the holder's name, and the lock comes free again on Release or
 * destruction. The holder name is set through a static call and outlives the lock objects, so the
 * fixture puts the default back after each test.
 */
#include "updater/DriveLock.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "vek/text/vekm_utf8.h"

namespace korvid_test {
namespace {

class DriveLockTest : public ::testing::Test {
protected:
    DriveLockTest() : root_(vekm::FromUTF8ExW(dir_.mkdir("drive"))) { dir_.mkdir("drive/korvid"); }
    ~DriveLockTest() override { DriveLock::SetHolderName(DriveLock::kDefaultHolder); }

    // Must stay declared before root_, whose initializer already calls mkdir on it; members are
    // built in declaration order.
    TempDir dir_;
    std::wstring root_;
};

TEST_F(DriveLockTest, SecondHolderIsToldWhoHoldsTheDrive) {
    DriveLock::SetHolderName("korvid");
    DriveLock first;
    ASSERT_EQ(first.Take(root_), DriveLock::Result::Taken);
    EXPECT_EQ(ReadFileBytes(dir_.file("drive/korvid/.korvid-lock-holder")), "korvid");
    DriveLock second;
    EXPECT_EQ(second.Take(root_), DriveLock::Result::Held);
    EXPECT_EQ(second.Holder(), "korvid");
    EXPECT_EQ(DriveLock::HeldMessage(second.Holder()),
              "The Korvid drive is in use by korvid.  Try again once it has finished.");
    first.Release();
    EXPECT_EQ(second.Take(root_), DriveLock::Result::Taken);
}

TEST_F(DriveLockTest, DestructorReleases) {
    {
        DriveLock first;
        ASSERT_EQ(first.Take(root_), DriveLock::Result::Taken);
    }
    DriveLock second;
    EXPECT_EQ(second.Take(root_), DriveLock::Result::Taken);
}

// A name file that no holder of ours wrote (missing, or not a name) reads as
// the window program, the holder whose older builds wrote none.
TEST_F(DriveLockTest, UnreadableHolderNameIsTheWindowProgram) {
    DriveLock first;
    ASSERT_EQ(first.Take(root_), DriveLock::Result::Taken);
    const char* const names[] = {"", "bad\nname", "\x01"};
    for (const char* name : names) {
        // Only the name file is replaced. The first lock is still held, so Take must keep
        // answering Held while the name alone falls back.
        dir_.write("drive/korvid/.korvid-lock-holder", name);
        DriveLock second;
        EXPECT_EQ(second.Take(root_), DriveLock::Result::Held);
        EXPECT_EQ(second.Holder(), "Korvid Manager");
    }
}

TEST_F(DriveLockTest, DriveWithoutKorvidFolderCannotBeLocked) {
    DriveLock lock;
    EXPECT_EQ(lock.Take(vekm::FromUTF8ExW(dir_.file("nowhere"))), DriveLock::Result::Failed);
}

}  // namespace
}  // namespace korvid_test
