// Saving a policy when the drive fills up in the middle of the save, played
// with the process's file size limit (POSIX only). The rest is in
// WorkerPolicyTest.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "WorkerPolicyFixture.h"
#include "support/Matchers.h"

namespace {

// A suite name of its own: gtest refuses one suite made of two fixture
// classes, and WorkerPolicyTest.cpp has its own WorkerPolicyTest.
class WorkerPolicyPosixTest : public korvid_test::WorkerPolicyFixture {};

// Restores the file size limit and the SIGXFSZ disposition of the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(WorkerPolicyPosixTest, SaveCutShortByAFullDriveLeavesThePreviousFile) {
    const DriveInfo drive = StartWithEditedDrive();
    const std::string before = PolicyFile("d");
    const std::string savedBefore = Drives()[Root("d")].savedPolicyText;
    {
        // Writes stop after 20 bytes, as on a drive that fills up mid-save.
        FileSizeLimit limit(20);
        if (!limit.ok()) GTEST_SKIP() << "the file size limit cannot be set here";
        // The drive itself has room: a write limit of the process is no full
        // drive, so no reason is made up.
        EXPECT_THROW_MSG(worker->SavePolicy(drive.policy, Root("d")),
                         "Unable to write the policy file to the Korvid drive at " + vekm::ToUTF8Ex(Root("d")) +
                             ": the file could not be written");
    }
    EXPECT_EQ(PolicyFile("d"), before);
    EXPECT_EQ(Drives()[Root("d")].savedPolicyText, savedBefore);
    EXPECT_FALSE(korvid_test::PathExists(dir.file("d/disc/policy.json.txt.tmp")));
}

}  // namespace
