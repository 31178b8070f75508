/*
 * Checks how a worker finds drives, reads or creates their policy files and lists their images.
 * The tests build folders in a scratch directory, start the worker with those as its drive roots
 * and wait until its scanning thread reports what they expect. A drive is a folder holding both
 * korvid and disc. The expected policy texts are compared byte for byte, against the file and
 * against savedPolicyText, because a difference between savedPolicyText and the policy's own
 * serialisation is what counts as unsaved changes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DiscImageFixtures.h"
#include "WorkerFixture.h"
#include "support/Matchers.h"
#include "contracts/IVersion.h"

namespace {

using korvid_test::WaitFor;
using korvid_test::WriteImageV2;

// The exact bytes for a drive whose one image is a.ldimg: tab indentation, no newline at the end,
// the image as default, required and without instant seeking.
const char kOnePolicy[] =
    "{\n\t\"default\": \"a.ldimg\",\n\t\"discs\": {\n\t\t\"a.ldimg\": {\n\t\t\t\"isRequired\": true,\n"
    "\t\t\t\"instantSeeking\": false\n\t\t}\n\t}\n}";
// With no discs, an empty line stands between the braces; the comparison is exact, so it belongs
// to the expected text.
const char kEmptyPolicy[] = "{\n\t\"default\": \"\",\n\t\"discs\": {\n\n\t}\n}";

std::list<std::wstring> ImageNames(const DriveInfo& drive) {
    std::list<std::wstring> names;
    for (const DiscInfo& image : drive.discImages) names.push_back(image.fileName);
    return names;
}

class WorkerDrivesTest : public korvid_test::WorkerFixture {
protected:
    // Writes a valid image whose metadata names one disc ID and one player ID. Text that is no
    // container takes the error path instead, as broken.ldimg does below.
    void AddImage(const std::string& drive, const std::string& name) {
        WriteImageV2(dir.file(drive + "/disc/" + name), R"({"d_id": "1", "p_ids": ["2"]})");
    }
    std::string PolicyFile(const std::string& drive) {
        return korvid_test::ReadFileBytes(dir.file(drive + "/disc/policy.json.txt"));
    }
};

// Two of the roots qualify. Giving good twice yields one drive, and slash/ comes out under the
// same root form as a path without the slash. A drive folder one level down, as in nested, does
// not count.
TEST_F(WorkerDrivesTest, DriveNeedsBothFoldersWithExactNames) {
    MakeDrive("good");
    MakeDrive("slash");
    dir.mkdir("korvid-only/korvid");
    dir.mkdir("disc-file/korvid");
    dir.write("disc-file/disc", "a file, not a folder");
    dir.write("korvid-file/korvid", "a file, not a folder");
    dir.mkdir("korvid-file/disc");
    dir.mkdir("other-case/Korvid");
    dir.mkdir("other-case/DISC");
    dir.mkdir("nested/inner/korvid");
    dir.mkdir("nested/inner/disc");
    StartWorker(
        {"good", "korvid-only", "disc-file", "korvid-file", "other-case", "nested", "missing", "good", "slash/"});

    ASSERT_TRUE(WaitFor([&] { return Drives().size() == 2; }));
    EXPECT_EQ(Roots(), (DriveRootSet{Root("good"), Root("slash")}));
    for (const auto& drive : Drives()) EXPECT_EQ(drive.second.rootPath, drive.first);
}

// Of all these entries a.ldimg alone is listed. The upper-case extension, the .bak suffix, the
// other names and the folder are passed over in silence, while broken.ldimg has the right name and
// so is opened and logged.
TEST_F(WorkerDrivesTest, NewDriveGetsAPolicyFileWithEveryImage) {
    MakeDrive("d");
    AddImage("d", "a.ldimg");
    AddImage("d", "GAME.LDIMG");
    AddImage("d", "x.ldimg.bak");
    dir.write("d/disc/a.txt", "notes");
    dir.write("d/disc/abc", "short name");
    dir.mkdir("d/disc/folder.ldimg");
    dir.write("d/disc/broken.ldimg", "not a container");
    StartWorker({"d"});

    const DriveInfo drive = WaitForDrive("d");
    EXPECT_EQ(ImageNames(drive), std::list<std::wstring>{L"a.ldimg"});
    // The ID database is not loaded, so the image's IDs name nothing.
    EXPECT_EQ(drive.discImages.front().discName, "");
    // One player ID gives one entry, empty because the ID has no known name; the entry is not left
    // out.
    EXPECT_EQ(drive.discImages.front().playerNames, std::list<std::string>{""});
    EXPECT_EQ(PolicyFile("d"), kOnePolicy);
    EXPECT_EQ(drive.savedPolicyText, kOnePolicy);
    EXPECT_EQ(drive.policy->SerializeToJson(), drive.savedPolicyText) << "no unsaved changes";
    EXPECT_FALSE(drive.manifest);
    EXPECT_EQ(CountLog("Error when trying to scan disc image " + dir.file("d/disc/broken.ldimg") +
                       ": container header could not be read"),
              1u);
    // The new text goes through a .tmp file beside the policy, which must be gone once the policy
    // is in place.
    EXPECT_FALSE(korvid_test::PathExists(dir.file("d/disc/policy.json.txt.tmp")));
}

// Images are listed by file name without regard to case, as the drives' own
// platform lists a folder, whatever order this file system gives.
TEST_F(WorkerDrivesTest, ImagesAreListedByNameAndTheFirstBecomesTheDefault) {
    MakeDrive("d");
    for (const char* name : {"m.ldimg", "00188.ldimg", "B.ldimg", "z.ldimg", "00018.ldimg", "a.ldimg", "00114.ldimg"})
        AddImage("d", name);
    StartWorker({"d"});

    const DriveInfo drive = WaitForDrive("d");
    // Digits come first and a.ldimg stands before B.ldimg; in plain byte order the capital B would
    // come before the small a.
    EXPECT_EQ(ImageNames(drive), (std::list<std::wstring>{L"00018.ldimg", L"00114.ldimg", L"00188.ldimg", L"a.ldimg",
                                                          L"B.ldimg", L"m.ldimg", L"z.ldimg"}));
    // The default is the first name in the sorted list, so it does not depend on the order in
    // which the images were created.
    EXPECT_EQ(drive.policy->GetDefaultImageName(), L"00018.ldimg");
    const PolicyEntryMap entries = drive.policy->GetAllEntries();
    EXPECT_EQ(entries.size(), 7u);
    for (const auto& entry : entries) EXPECT_EQ(entry.second, (PolicyEntry{true, false})) << entry.first.size();
    EXPECT_EQ(PolicyFile("d"), drive.policy->SerializeToJson());
    EXPECT_EQ(drive.savedPolicyText, drive.policy->SerializeToJson());
}

TEST_F(WorkerDrivesTest, StaleEntriesAreDroppedWithoutRewritingTheFile) {
    MakeDrive("d");
    AddImage("d", "a.ldimg");
    const std::string text =
        "{\n\t\"default\": \"gone.ldimg\",\n\t\"discs\": {\n\t\t\"a.ldimg\": {\n\t\t\t\"isRequired\": false,\n"
        "\t\t\t\"instantSeeking\": true\n\t\t},\n\t\t\"gone.ldimg\": {\n\t\t\t\"isRequired\": true,\n"
        "\t\t\t\"instantSeeking\": true\n\t\t}\n\t}\n}";
    dir.write("d/disc/policy.json.txt", text);
    StartWorker({"d"});

    const DriveInfo drive = WaitForDrive("d");
    // The default keeps naming the missing image: dropping stale entries removes it from the disc
    // list but leaves this field alone.
    EXPECT_EQ(drive.policy->GetDefaultImageName(), L"gone.ldimg");
    // The file says isRequired false for a.ldimg, yet the entry comes out with both fields true.
    // That and the dropped entry make the serialised policy differ from the text read.
    EXPECT_EQ(drive.policy->GetAllEntries(), (PolicyEntryMap{{L"a.ldimg", {true, true}}}));
    EXPECT_EQ(drive.savedPolicyText, text) << "the text as read, before normalising";
    EXPECT_NE(drive.policy->SerializeToJson(), drive.savedPolicyText) << "the window shows unsaved changes";
    EXPECT_EQ(PolicyFile("d"), text);
}

TEST_F(WorkerDrivesTest, DriveWithoutImagesGetsAnEmptyPolicy) {
    MakeDrive("d");
    StartWorker({"d"});
    const DriveInfo drive = WaitForDrive("d");
    EXPECT_TRUE(drive.discImages.empty());
    EXPECT_EQ(PolicyFile("d"), kEmptyPolicy);
    EXPECT_EQ(drive.savedPolicyText, kEmptyPolicy);
}

TEST_F(WorkerDrivesTest, UnwritablePolicyFileIsLoggedAndTheDriveStillListed) {
    MakeDrive("d");
    AddImage("d", "a.ldimg");
    // A folder where the new file must go stops the write even for root.
    dir.mkdir("d/disc/policy.json.txt.tmp");
    StartWorker({"d"});

    const DriveInfo drive = WaitForDrive("d");
    EXPECT_EQ(CountLog("Unable to write the policy file to the Korvid drive at " + vekm::ToUTF8Ex(Root("d")) +
                       ": the file could not be written"),
              1u);
    EXPECT_FALSE(korvid_test::PathExists(dir.file("d/disc/policy.json.txt")));
    // Nothing was changed by the user: "Save changes" stays disabled on a
    // drive that cannot be written.
    EXPECT_EQ(drive.savedPolicyText, kOnePolicy) << "the default the drive's images give";
    EXPECT_EQ(drive.policy->SerializeToJson(), kOnePolicy);
}

TEST_F(WorkerDrivesTest, ManifestsAreReadOrLogged) {
    // The invalid and the missing manifest both leave the pointer empty, but just the invalid one
    // is logged: having no manifest is a normal state.
    for (const char* name : {"valid", "invalid", "none"}) MakeDrive(name);
    dir.write("valid/korvid/manifest.json.txt", R"({"version": {"major": 1, "minor": 2, "build": 345}})");
    dir.write("invalid/korvid/manifest.json.txt", "{ not json");
    StartWorker({"valid", "invalid", "none"});

    ASSERT_TRUE(WaitFor([&] { return Drives().size() == 3; }));
    DriveInfoMap drives = Drives();
    ASSERT_TRUE(drives[Root("valid")].manifest);
    IVersion* version = drives[Root("valid")].manifest->GetVersion();
    EXPECT_EQ(version->GetMajor(), 1u);
    EXPECT_EQ(version->GetMinor(), 2u);
    EXPECT_EQ(version->GetBuild(), 345u);
    EXPECT_FALSE(drives[Root("invalid")].manifest);
    EXPECT_FALSE(drives[Root("none")].manifest);
    EXPECT_EQ(CountLog("Error parsing manifest file: JSON parse failed"), 1u);
}

// The roots are given as b, a and come out as a, b, since the drives are held in a map keyed by
// root.
TEST_F(WorkerDrivesTest, TwoDrivesComeOutInRootOrder) {
    MakeDrive("b");
    MakeDrive("a");
    AddImage("b", "b1.ldimg");
    AddImage("a", "a1.ldimg");
    StartWorker({"b", "a"});

    ASSERT_TRUE(WaitFor([&] { return Drives().size() == 2; }));
    std::vector<std::wstring> order;
    for (const auto& drive : Drives()) order.push_back(drive.first);
    EXPECT_EQ(order, (std::vector<std::wstring>{Root("a"), Root("b")}));
    EXPECT_EQ(ImageNames(Drives()[Root("a")]), std::list<std::wstring>{L"a1.ldimg"});
    EXPECT_EQ(ImageNames(Drives()[Root("b")]), std::list<std::wstring>{L"b1.ldimg"});
}

TEST_F(WorkerDrivesTest, UnpluggedDriveGoesAndComesBackScannedAfresh) {
    MakeDrive("d");
    AddImage("d", "a.ldimg");
    StartWorker({"d"});
    const DriveInfo first = WaitForDrive("d");

    // Taking away one of the two required folders is enough for the worker to treat the drive as
    // unplugged.
    std::filesystem::remove(dir.file("d/korvid"));
    ASSERT_TRUE(WaitFor([&] { return !HasDrive("d"); }));
    EXPECT_TRUE(Roots().empty());

    // Added before the korvid folder returns, so the first scan of the returning drive already
    // finds both images.
    AddImage("d", "b.ldimg");
    dir.mkdir("d/korvid");
    const DriveInfo second = WaitForDrive("d");
    EXPECT_EQ(second.discImages.size(), 2u);
    // A different policy object shows that the drive was scanned anew and not restored from what
    // was held before.
    EXPECT_NE(second.policy, first.policy);
}

TEST_F(WorkerDrivesTest, UnparsablePolicyHoldsBackOnlyItsOwnDrive) {
    MakeDrive("bad");
    MakeDrive("good");
    dir.write("bad/disc/policy.json.txt", "{ this is not JSON");
    StartWorker({"bad", "good", "late"});
    const std::string failure = "Unexpected exception: Parsing JSON failed: JSON parse fail";

    WaitForDrive("good");
    EXPECT_FALSE(HasDrive("bad"));
    // Retried on every pass, one line each time, while the drive is plugged in.
    ASSERT_TRUE(WaitForLog(failure, 2));
    // A drive that turns up while bad keeps failing must still be found, so one failure cannot
    // stop the rest of a pass.
    MakeDrive("late");
    WaitForDrive("late");
    EXPECT_FALSE(HasDrive("bad"));
    EXPECT_LT(CountLog(failure), 20u) << "a failing drive is retried every 2 seconds, not on every pass";

    // Mending the file is enough: the next retry lists the drive without its being unplugged.
    dir.write("bad/disc/policy.json.txt", R"({"default": ""})");
    WaitForDrive("bad");
}

TEST_F(WorkerDrivesTest, RefreshDriveOfAnUnknownRootThrows) {
    StartWorker({});
    EXPECT_THROW_MSG(worker->RefreshDrive(L"/nowhere/"), "Unable to find requested root path to refresh it");
}

}  // namespace
