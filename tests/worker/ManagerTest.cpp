/*
 * Checks how a manager picks a drive or a board, saves the selected drive's policy and computes a
 * checksum for drives and one for boards. Most tests edit a fake worker's fields directly and then
 * ask the manager again; a read of the selection is enough to move it to something the worker
 * still lists. The fake's attached and saved lists record what the manager passed on, so a test
 * can also tell that nothing was. The last tests put the manager over a real worker, which must
 * have scanned the drive folder before the manager is asked about it.
 */
#include "worker/Manager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DiscImageFixtures.h"
#include "WorkerFixture.h"
#include "policy/PolicyFactory.h"
#include "support/FakeWorker.h"
#include "support/Matchers.h"
#include "support/TempDir.h"

namespace {

using korvid_test::FakeWorker;

// Expected both when nothing at all is selected and when only a board is.
const char kNoDrive[] = "No USB disk is inserted or worker thread is still gathering data";

class ManagerTest : public ::testing::Test {
protected:
    // Declared before the manager, which is given its address: members are destroyed in reverse
    // order, so the fixture lets go of the manager first.
    FakeWorker worker;
    std::shared_ptr<IManager> manager = Manager::CreateInstance(&worker);
};

TEST_F(ManagerTest, NothingToSelectLeavesBothSelectionsEmptyAndSavingFails) {
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"");
    EXPECT_EQ(manager->GetSelectedIp(), "");
    EXPECT_THROW_MSG(manager->SaveActivePolicy(), kNoDrive);
    // The refusal has to come before the worker is asked to save anything.
    EXPECT_TRUE(worker.saved.empty());
}

TEST_F(ManagerTest, FirstDriveInRootOrderIsChosenOnceOneAppears) {
    worker.AddBoard("127.0.0.5");
    // Added in reverse, so that a manager going by order of arrival would pick /media/b/ and fail.
    worker.AddDrive(L"/media/b/");
    worker.AddDrive(L"/media/a/");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/a/");
    EXPECT_EQ(manager->GetSelectedIp(), "");
    // A drive wins over a board, and choosing it opens no board link.
    EXPECT_TRUE(worker.attached.empty());
}

// After a drive update the worker reads the drive again from scratch; the
// selection stays on it meanwhile and does not jump to another drive or a
// board. A drive that is gone for good gives the selection up.
TEST_F(ManagerTest, DriveBeingReadAgainKeepsTheSelection) {
    worker.AddBoard("127.0.1.9");
    worker.AddDrive(L"/media/a/");
    worker.AddDrive(L"/media/b/");
    manager->SetSelectedDrivePath(L"/media/b/");

    // Copied before the erase destroys the map's own record, so that the same drive can be put
    // back below.
    const DriveInfo record = worker.drives[L"/media/b/"];
    worker.drives.erase(L"/media/b/");
    // This entry is all that tells a drive being read again from one that is gone.
    worker.rescanning.insert(L"/media/b/");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/b/");
    EXPECT_EQ(manager->GetSelectedIp(), "");
    // While a drive is read again, the selected path has no entry in the drive list, so a caller
    // can't count on finding one there.
    EXPECT_EQ(manager->GetDriveInfo().count(L"/media/b/"), 0u);
    EXPECT_TRUE(worker.attached.empty());

    worker.drives[L"/media/b/"] = record;
    worker.rescanning.clear();
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/b/");

    // The same erase as above, but now with rescanning empty: the drive counts as gone, and the
    // selection falls to the remaining drive rather than to the board.
    worker.drives.erase(L"/media/b/");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/a/");
}

TEST_F(ManagerTest, BoardIsChosenOnlyWithoutDrivesAndKeptWhileDrivesComeAndGo) {
    worker.AddBoard("127.0.1.9");
    worker.AddBoard("127.0.1.10");
    EXPECT_EQ(manager->GetSelectedIp(), "127.0.1.10");
    EXPECT_EQ(worker.attached, std::vector<std::string>{"127.0.1.10"});

    worker.AddDrive(L"/media/a/");
    EXPECT_EQ(manager->GetSelectedIp(), "127.0.1.10");
    worker.drives.clear();
    worker.AddDrive(L"/media/a/");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"");

    worker.RemoveBoard("127.0.1.10");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/a/");
    EXPECT_EQ(manager->GetSelectedIp(), "");
    // Falling back to a drive attaches nothing, so the one entry from the first choice is still
    // alone in the list.
    EXPECT_EQ(worker.attached.size(), 1u);
}

TEST_F(ManagerTest, VanishedDriveGivesWayToTheNextDriveOrElseABoard) {
    worker.AddDrive(L"/media/a/");
    worker.AddDrive(L"/media/b/");
    worker.AddBoard("127.0.0.5");
    manager->SetSelectedDrivePath(L"/media/b/");
    worker.drives.erase(L"/media/b/");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/a/");

    worker.drives.clear();
    // No setter is called for the board: the read itself selects it, and the worker is told of it
    // as a side effect.
    EXPECT_EQ(manager->GetSelectedIp(), "127.0.0.5");
    EXPECT_EQ(worker.attached, std::vector<std::string>{"127.0.0.5"});
}

TEST_F(ManagerTest, SettersRefuseWhatTheWorkerDoesNotListAndKeepTheSelection) {
    worker.AddDrive(L"/media/a/");
    worker.AddBoard("127.0.0.5");
    manager->SetSelectedIp("127.0.0.5");

    EXPECT_THROW_MSG(manager->SetSelectedIp("127.0.0.6"), "Requested IP address can not be found");
    EXPECT_THROW_MSG(manager->SetSelectedDrivePath(L"/media/z/"), "Requested drive path can not be found");
    EXPECT_EQ(manager->GetSelectedIp(), "127.0.0.5");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"");
    // One entry proves two things: the refused address never reached the worker, and reading the
    // kept selection did not attach the board again.
    EXPECT_EQ(worker.attached, std::vector<std::string>{"127.0.0.5"});
}

TEST_F(ManagerTest, ChoosingADriveDropsTheBoardSelectionButNotTheBoardLink) {
    worker.AddDrive(L"/media/a/");
    worker.AddBoard("127.0.0.5");
    manager->SetSelectedIp("127.0.0.5");
    manager->SetSelectedDrivePath(L"/media/a/");
    EXPECT_EQ(manager->GetSelectedIp(), "");
    EXPECT_EQ(manager->GetSelectedDrivePath(), L"/media/a/");
    // The worker was told about the board once and never told to forget it.
    EXPECT_EQ(worker.attached, std::vector<std::string>{"127.0.0.5"});
}

TEST_F(ManagerTest, SavingHandsTheSelectedDrivesOwnPolicyObjectToTheWorker) {
    worker.AddDrive(L"/media/a/");
    worker.AddDrive(L"/media/b/");
    manager->SetSelectedDrivePath(L"/media/b/");
    manager->SaveActivePolicy();
    ASSERT_EQ(worker.saved.size(), 1u);
    // Compares pointers, so an equal copy of the policy would not pass. Edits made through the
    // drive's record reach the file only if this very object is saved.
    EXPECT_EQ(worker.saved[0].first, worker.drives[L"/media/b/"].policy);
    EXPECT_EQ(worker.saved[0].second, L"/media/b/");

    // Makes the fake's save fail; the manager must let the message through unchanged.
    worker.saveError = "Error writing policy file";
    EXPECT_THROW_MSG(manager->SaveActivePolicy(), "Error writing policy file");
}

TEST_F(ManagerTest, SavingWithOnlyABoardSelectedFails) {
    // No drive is there to fall back on, so a save has nowhere to write even though a board can be
    // selected.
    worker.AddBoard("127.0.0.5");
    EXPECT_THROW_MSG(manager->SaveActivePolicy(), kNoDrive);
}

// The checksum's byte layout is what makes both platforms agree: root paths
// and the selection as little-endian 16-bit units, names as UTF-8, and the
// selection after every drive.
TEST_F(ManagerTest, DriveChecksumIsTheCrcOfTheDocumentedBytes) {
    worker.AddDrive(L"/\u00e9\u4e2d/", {{L"x.ldimg", "Dragon's Lair"}, {L"y.ldimg", "Space Ace"}});
    worker.AddDrive(L"/z/");
    worker.idsLoaded = true;
    manager->SetSelectedDrivePath(L"/z/");

    // Roots in code unit order: "/z/" before the accented one.
    const std::string selected("/\0z\0/\0", 6);
    // The first copy is the root of /z/, which has no images and so adds no names; the second is
    // the selection that follows each drive.
    std::string bytes = selected + selected;
    // The explicit length of 8 keeps the zero bytes. Low byte first, U+00E9 becomes e9 00 and
    // U+4E2D becomes 2d 4e. The disc names follow with nothing between them, and the file names
    // x.ldimg and y.ldimg are left out.
    bytes += std::string("/\0\xe9\0\x2d\x4e/\0", 8) + "Dragon's Lair" + "Space Ace" + selected;
    // The flag for the loaded ID database is a single byte, added once after the last drive.
    bytes += '\x01';
    const uint32_t expected =
        uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    EXPECT_EQ(manager->GetDriveInfoChecksum(), expected);
}

TEST(ManagerChecksum, DriveChecksumFollowsWhatTheSidebarShowsAndNothingElse) {
    struct Change {
        const char* name;
        std::function<void(FakeWorker&, IManager&)> apply;
        bool changes;
    };
    // The return type is spelled out to give a reference. Without it the lambda would return a
    // copy, and the rows that use it would change nothing in the worker.
    auto first = [](FakeWorker& w) -> DiscInfo& { return w.drives[L"/media/a/"].discImages.front(); };
    const std::vector<Change> changes = {
        {"another file name", [&](FakeWorker& w, IManager&) { first(w).fileName = L"z.ldimg"; }, false},
        {"player names", [&](FakeWorker& w, IManager&) { first(w).playerNames = {"LD-V1000"}; }, false},
        {"policy", [](FakeWorker& w, IManager&) { w.drives[L"/media/a/"].policy->SetDefaultImageName(L"x"); }, false},
        {"saved policy text", [](FakeWorker& w, IManager&) { w.drives[L"/media/a/"].savedPolicyText = "{}"; }, false},
        {"another disc name", [&](FakeWorker& w, IManager&) { first(w).discName = "Space Ace"; }, true},
        {"an added image",
         [](FakeWorker& w, IManager&) {
             w.drives[L"/media/a/"].discImages.push_back(DiscInfo{L"y", "Thayer", {}});
         },
         true},
        {"an added drive", [](FakeWorker& w, IManager&) { w.AddDrive(L"/media/c/"); }, true},
        {"another selection", [](FakeWorker&, IManager& m) { m.SetSelectedDrivePath(L"/media/b/"); }, true},
        {"the ID database loaded", [](FakeWorker& w, IManager&) { w.idsLoaded = true; }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new worker and manager for every row, so that no change carries over into the next
        // row's starting checksum.
        FakeWorker worker;
        auto manager = Manager::CreateInstance(&worker);
        worker.AddDrive(L"/media/a/", {{L"x.ldimg", "Dragon's Lair"}});
        worker.AddDrive(L"/media/b/");
        manager->SetSelectedDrivePath(L"/media/a/");
        const uint32_t before = manager->GetDriveInfoChecksum();
        change.apply(worker, *manager);
        // Works in both directions: a row marked false fails if the checksum moves, just as a row
        // marked true fails if it stays.
        EXPECT_EQ(manager->GetDriveInfoChecksum() != before, change.changes);
    }
}

TEST_F(ManagerTest, BoardChecksumIsTheCrcOfTheChangeCountAndTheSelectedAddress) {
    worker.AddBoard("127.0.0.7");
    // Four different bytes, so that a wrong byte order shows: the low byte 04 must come first.
    worker.boardChangeCount = 0x01020304;
    manager->SetSelectedIp("127.0.0.7");
    // The address is a literal of its own because its digits, written straight after \x01, would
    // be read as part of that escape.
    const std::string bytes = std::string("\x04\x03\x02\x01", 4) + "127.0.0.7";
    const uint32_t expected =
        uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    EXPECT_EQ(manager->GetKorvidIpInfoChecksum(), expected);

    worker.AddBoard("127.0.0.8");
    EXPECT_NE(manager->GetKorvidIpInfoChecksum(), expected);
}

// The facade over a real worker scanning a real drive folder: the policy the
// window edits is the one written to the drive.
class ManagerOverWorkerTest : public korvid_test::WorkerFixture {};

TEST_F(ManagerOverWorkerTest, SavingWritesTheEditedPolicyToTheDrive) {
    MakeDrive("usb");
    korvid_test::WriteImage(dir.file("usb/disc/a.ldimg"), korvid_test::IdPayloadV1(640, 480));
    korvid_test::WriteImage(dir.file("usb/disc/b.ldimg"), korvid_test::IdPayloadV1(720, 576));
    StartWorker({"usb"});
    WaitForDrive("usb");
    auto manager = Manager::CreateInstance(worker.get());
    manager->SetSelectedDrivePath(Root("usb"));

    // The record is a copy, but its policy pointer still leads to the object that the manager
    // saves, so the edit below reaches the drive.
    DriveInfo drive = manager->GetDriveInfo()[Root("usb")];
    drive.policy->SetDefaultImageName(L"b.ldimg");
    manager->SaveActivePolicy();

    const std::string written = korvid_test::ReadFileBytes(dir.file("usb/disc/policy.json.txt"));
    EXPECT_EQ(written, drive.policy->SerializeToJson());
    EXPECT_NE(written.find("\"default\": \"b.ldimg\""), std::string::npos) << written;
    // Read straight after the save with no wait for another scan, so the saved text must be up to
    // date once SaveActivePolicy returns.
    EXPECT_EQ(manager->GetDriveInfo()[Root("usb")].savedPolicyText, written);
}

TEST_F(ManagerOverWorkerTest, AFailedSaveReportsTheWorkersMessage) {
    MakeDrive("usb");
    korvid_test::WriteImage(dir.file("usb/disc/a.ldimg"), korvid_test::IdPayloadV1(640, 480));
    StartWorker({"usb"});
    WaitForDrive("usb");
    auto manager = Manager::CreateInstance(worker.get());
    // A folder where the file should be cannot be replaced, not even by root.
    ASSERT_EQ(std::remove(dir.file("usb/disc/policy.json.txt").c_str()), 0);
    dir.mkdir("usb/disc/policy.json.txt");
    // No drive was selected beforehand: the save itself has to settle on the only one. The message
    // names the drive's root, hence the slash after the folder.
    EXPECT_THROW_MSG(manager->SaveActivePolicy(), "Unable to write the policy file to the Korvid drive at " +
                                                      dir.file("usb") + "/: the file could not be written");
}

}  // namespace
