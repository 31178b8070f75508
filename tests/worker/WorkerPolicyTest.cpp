#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "DiscImageFixtures.h"
#include "WorkerPolicyFixture.h"
#include "support/Matchers.h"
#include "updater/DriveLock.h"

namespace {

using korvid_test::WaitFor;

DriveInfo DriveWith(std::shared_ptr<IPolicy> policy, const std::vector<std::wstring>& images) {
    DriveInfo drive;
    drive.rootPath = L"/media/k/";
    drive.policy = std::move(policy);
    for (const std::wstring& name : images) drive.discImages.push_back(DiscInfo{name, "", {}});
    return drive;
}

TEST(WorkerNormalizePolicyTest, EntriesBecomeExactlyTheImagesOnTheDrive) {
    auto factory = PolicyFactory::GetInstance();
    const struct {
        const char* name;
        std::string policyText;
        std::vector<std::wstring> images;
        std::wstring expectedDefault;
        PolicyEntryMap expectedEntries;
    } cases[] = {
        {"no policy file yet",
         "",
         {L"b.ldimg", L"a.ldimg"},
         L"b.ldimg",
         {{L"a.ldimg", {true, false}}, {L"b.ldimg", {true, false}}}},
        {"stale entry dropped, flags kept, default kept",
         R"({"default": "x.ldimg", "discs": {"a.ldimg": {"instantSeeking": true}, "gone.ldimg": {"isRequired": true}}})",
         {L"a.ldimg", L"c.ldimg"},
         L"x.ldimg",
         {{L"a.ldimg", {true, true}}, {L"c.ldimg", {true, false}}}},
        {"older required form",
         R"({"default": "", "required": ["a.ldimg"]})",
         {L"a.ldimg"},
         L"a.ldimg",
         {{L"a.ldimg", {true, false}}}},
        {"names compared exactly",
         R"({"default": "", "discs": {"A.ldimg": {"instantSeeking": true}}})",
         {L"a.ldimg"},
         L"a.ldimg",
         {{L"a.ldimg", {true, false}}}},
        {"no images", R"({"default": "", "discs": {"gone.ldimg": {}}})", {}, L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriveInfo drive =
            DriveWith(c.policyText.empty() ? factory->CreateEmpty() : factory->Deserialize(c.policyText), c.images);
        Worker::NormalizePolicy(drive);
        EXPECT_EQ(drive.policy->GetDefaultImageName(), c.expectedDefault);
        EXPECT_EQ(drive.policy->GetAllEntries(), c.expectedEntries);
        EXPECT_EQ(drive.discImages.size(), c.images.size()) << "the images are left alone";
    }
}

class WorkerPolicyTest : public korvid_test::WorkerPolicyFixture {};

TEST_F(WorkerPolicyTest, SaveWritesThePolicyAndMarksItSaved) {
    const DriveInfo drive = StartWithEditedDrive();
    const std::string text = drive.policy->SerializeToJson();
    ASSERT_NE(Drives()[Root("d")].savedPolicyText, text);

    worker->SavePolicy(drive.policy, Root("d"));
    EXPECT_EQ(PolicyFile("d"), text);
    EXPECT_EQ(Drives()[Root("d")].savedPolicyText, text);
    EXPECT_FALSE(korvid_test::PathExists(dir.file("d/disc/policy.json.txt.tmp")));

    // A shorter text replaces the whole file.
    drive.policy->SetAllEntries({});
    drive.policy->SetDefaultImageName(L"");
    worker->SavePolicy(drive.policy, Root("d"));
    EXPECT_EQ(PolicyFile("d"), drive.policy->SerializeToJson());
}

// While the updater holds a drive (it is putting the launcher onto it), the
// worker neither saves its policy nor scans it; once given back, the drive
// is read again and what an update cut short left there is cleared.
TEST_F(WorkerPolicyTest, HeldDriveIsNeitherSavedNorScanned) {
    MakeDrive("d");
    korvid_test::WriteImageV2(dir.file("d/disc/a.ldimg"), "{}");
    StartWorker({"d", "e"});
    const DriveInfo drive = WaitForDrive("d");
    EditPolicy(drive);
    const std::string saved = PolicyFile("d");

    ASSERT_TRUE(worker->ReserveDrive(Root("d")));
    EXPECT_THROW_MSG(worker->SavePolicy(drive.policy, Root("d")), IWorker::kDriveBusy);
    EXPECT_EQ(PolicyFile("d"), saved);
    dir.write("d/.korvid-staging-0badf00d/new/korvid/x", "half");
    worker->RefreshDrive(Root("d"));
    // A drive that appears later shows that a pass has run since.
    MakeDrive("e");
    WaitForDrive("e");
    EXPECT_FALSE(HasDrive("d")) << "a held drive is not scanned";
    EXPECT_TRUE(korvid_test::PathExists(dir.file("d/.korvid-staging-0badf00d/new/korvid/x")));

    worker->ReleaseDrive(Root("d"));
    const DriveInfo again = WaitForDrive("d");
    EXPECT_FALSE(korvid_test::PathExists(dir.file("d/.korvid-staging-0badf00d")));
    EditPolicy(again);
    worker->SavePolicy(again.policy, Root("d"));
    EXPECT_EQ(PolicyFile("d"), again.policy->SerializeToJson());
}

// Another program (the command-line korvid) holds the drive's lock: the
// save is refused with its name and the file stays as it was.
TEST_F(WorkerPolicyTest, DriveLockedByAnotherProgramIsNotSaved) {
    const DriveInfo drive = StartWithEditedDrive();
    const std::string before = PolicyFile("d");
    DriveLock::SetHolderName("korvid");
    DriveLock other;
    ASSERT_EQ(other.Take(Root("d")), DriveLock::Result::Taken);
    DriveLock::SetHolderName(DriveLock::kDefaultHolder);

    EXPECT_THROW_MSG(worker->SavePolicy(drive.policy, Root("d")),
                     "The Korvid drive is in use by korvid.  Try again once it has finished.");
    EXPECT_EQ(PolicyFile("d"), before);
    other.Release();
    worker->SavePolicy(drive.policy, Root("d"));
    EXPECT_EQ(PolicyFile("d"), drive.policy->SerializeToJson());
}

TEST_F(WorkerPolicyTest, SaveForAnUnknownOrUnpluggedDriveThrows) {
    const DriveInfo drive = StartWithEditedDrive();
    EXPECT_THROW_MSG(worker->SavePolicy(drive.policy, Root("other")), "SavePolicy cannot find drive root");

    std::filesystem::remove(dir.file("d/korvid"));
    ASSERT_TRUE(WaitFor([&] { return !HasDrive("d"); }));
    EXPECT_THROW_MSG(worker->SavePolicy(drive.policy, Root("d")), "SavePolicy cannot find drive root");
}

TEST_F(WorkerPolicyTest, FailedSaveLeavesThePreviousFileByteForByte) {
    const DriveInfo drive = StartWithEditedDrive();
    const std::string before = PolicyFile("d");
    const std::string savedBefore = Drives()[Root("d")].savedPolicyText;
    // The new text cannot be written where it has to go first; a read-only
    // folder would not stop root.
    dir.mkdir("d/disc/policy.json.txt.tmp");

    EXPECT_THROW_MSG(worker->SavePolicy(drive.policy, Root("d")),
                     "Unable to write the policy file to the Korvid drive at " + vekm::ToUTF8Ex(Root("d")) +
                         ": the file could not be written");
    EXPECT_EQ(PolicyFile("d"), before);
    EXPECT_EQ(Drives()[Root("d")].savedPolicyText, savedBefore);
}

// The hook runs inside a scanning pass, after the pass took its copy of the
// drives, when the pass reaches the new drive "late". The action runs on a
// thread of its own, as the window thread would call it.
class WorkerMergeTest : public WorkerPolicyTest {
protected:
    void DuringScanOfLateDrive(std::function<void()> action) {
        const std::wstring trigger = Root("late") + L"disc/policy.json.txt";
        fileUtil.SetHook([this, trigger, action](const std::wstring& path) {
            if (path != trigger || fired.exchange(true)) return;
            std::thread windowThread(action);
            windowThread.join();
        });
        MakeDrive("late");
    }
    std::atomic<bool> fired{false};
};

TEST_F(WorkerMergeTest, SaveDuringAPassIsNotUndoneByItsStore) {
    MakeDrive("d");
    korvid_test::WriteImageV2(dir.file("d/disc/a.ldimg"), "{}");
    StartWorker({"d", "late"});
    const DriveInfo drive = WaitForDrive("d");
    EditPolicy(drive);
    const std::string text = drive.policy->SerializeToJson();

    DuringScanOfLateDrive([&] { worker->SavePolicy(drive.policy, Root("d")); });
    WaitForDrive("late");
    ASSERT_TRUE(fired);
    EXPECT_EQ(PolicyFile("d"), text);
    EXPECT_EQ(Drives()[Root("d")].savedPolicyText, text);
    EXPECT_EQ(Drives()[Root("d")].policy, drive.policy);
}

TEST_F(WorkerMergeTest, RefreshDuringAPassIsNotUndoneByItsStore) {
    MakeDrive("d");
    korvid_test::WriteImageV2(dir.file("d/disc/a.ldimg"), "{}");
    StartWorker({"d", "late"});
    const DriveInfo before = WaitForDrive("d");
    ASSERT_EQ(before.discImages.size(), 1u);

    DuringScanOfLateDrive([&] {
        // As after a firmware install: the drive changed and is dropped so
        // that the next pass reads it again.
        korvid_test::WriteImageV2(dir.file("d/disc/b.ldimg"), "{}");
        worker->RefreshDrive(Root("d"));
    });
    WaitForDrive("late");
    ASSERT_TRUE(fired);
    ASSERT_TRUE(WaitFor([&] { return HasDrive("d") && Drives()[Root("d")].discImages.size() == 2; }))
        << "the refreshed drive must be scanned again";
    EXPECT_NE(Drives()[Root("d")].policy, before.policy);
}

}  // namespace
