// Drives as the system brings them: a real volume (an ext4 image on a loop
// device, or a tmpfs where loop devices are not allowed) arrives under
// /media, is saved to and goes away, inside the private mount namespace that
// tests/CMakeLists.txt starts these tests in. The periodic scan is set far
// beyond the waits, so a drive that comes or goes at all was seen through
// the system's notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "DiscImageFixtures.h"
#include "WorkerFixture.h"
#include "support/ScratchVolume.h"
#include "vek/volumes/vek_volume.h"

namespace {

constexpr uint32_t kPollNever = 10u * 60u * 1000u;
const char kMediaRoot[] = "/media/KORVID_TEST";

class WorkerDriveMountTest : public korvid_test::WorkerFixture {
protected:
    void SetUp() override {
        if (!korvid_test::PrivateMediaFolder()) {
            GTEST_SKIP() << "needs the private mount namespace of the ctest entry worker_drive_mounts";
        }
        // Only the removable-media folders are candidates.
        env = std::make_unique<korvid_test::EnvGuard>("KORVID_DRIVE_ROOTS", std::nullopt);
        WorkerTiming timing;
        timing.driveScanIntervalMs = kPollNever;
        worker = Worker::GetInstance(nullptr, &fileUtil, policyFactory.get(), nullptr, korvid_test::QuietBoardNetwork(),
                                     timing);
        // The first scan runs once the start-up steps are over.
        ASSERT_TRUE(korvid_test::WaitFor([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
        volume = std::make_unique<korvid_test::ScratchVolume>(dir.mkdir("stage"), dir.mkdir("image"));
        if (!volume->mounted()) GTEST_SKIP() << "this machine mounts neither a loop device nor a tmpfs";
        dir.mkdir("stage/korvid");
        dir.mkdir("stage/disc");
        korvid_test::WriteImageV2(dir.file("stage/disc/a.ldimg"), "{}");
    }

    void TearDown() override {
        worker.reset();
        volume.reset();
    }

    bool Listed() { return worker->EnumerateKorvidDriveInfo().count(Root()) == 1; }
    static std::wstring Root() { return vekm::FromUTF8ExW(std::string(kMediaRoot) + "/"); }

    std::unique_ptr<korvid_test::ScratchVolume> volume;
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(WorkerDriveMountTest, AMountedDriveIsListedSavedToAndGoneWithItsVolume) {
    SCOPED_TRACE(volume->kind());
    ASSERT_TRUE(volume->MoveTo(kMediaRoot));
    ASSERT_TRUE(korvid_test::WaitFor([&] { return Listed(); })) << "the mount was not noticed";
    EXPECT_TRUE(vek_is_volume_root(Root()));

    DriveInfo drive = worker->EnumerateKorvidDriveInfo()[Root()];
    PolicyEntryMap entries = drive.policy->GetAllEntries();
    entries[L"a.ldimg"].instantSeeking = true;
    drive.policy->SetAllEntries(entries);
    const std::string text = drive.policy->SerializeToJson();
    worker->SavePolicy(drive.policy, Root());
    EXPECT_EQ(korvid_test::ReadFileBytes(std::string(kMediaRoot) + "/disc/policy.json.txt"), text);
    // "Saved" means on the device: the bytes are in the image behind the
    // loop device before anything unmounts or syncs it.
    if (!volume->image().empty()) {
        EXPECT_NE(FileBytes(volume->image()).find(text), std::string::npos) << "the save did not reach the device";
    }

    ASSERT_TRUE(volume->Unmount());
    EXPECT_TRUE(korvid_test::WaitFor([&] { return !Listed(); })) << "the unmount was not noticed";
}

// A folder that is a drive but no mount of its own offers nothing to eject.
TEST_F(WorkerDriveMountTest, OnlyAVolumesOwnRootIsAVolumeRoot) {
    EXPECT_TRUE(vek_is_volume_root(vekm::FromUTF8ExW(volume->mountPoint())));
    EXPECT_TRUE(vek_is_volume_root(vekm::FromUTF8ExW(volume->mountPoint() + "/")));
    EXPECT_FALSE(vek_is_volume_root(vekm::FromUTF8ExW(dir.file("stage/disc"))));
    EXPECT_FALSE(vek_is_volume_root(vekm::FromUTF8ExW(dir.path())));
    EXPECT_FALSE(vek_is_volume_root(L"/"));
}

}  // namespace
