// Drives prepared to do harm: links planted where the program writes, files
// far larger than any real one or without end, disc images whose headers
// claim the whole image. Nothing may be written outside the drive, memory
// must follow the data rather than the drive, and the drive is handled like
// any drive with a broken file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "DiscImageFixtures.h"
#include "WorkerFixture.h"
#include "policy/Policy.h"
#include "contracts/IVersion.h"
#include "updater/Manifest.h"
#include "vek/text/vekm_bytes.h"
#include "worker/DiscImageScanner.h"

namespace {

namespace fs = std::filesystem;
using korvid_test::ReadFileBytes;
using korvid_test::SetFileLength;

const char kOnePolicy[] =
    "{\n\t\"default\": \"a.ldimg\",\n\t\"discs\": {\n\t\t\"a.ldimg\": {\n\t\t\t\"isRequired\": true,\n"
    "\t\t\t\"instantSeeking\": false\n\t\t}\n\t}\n}";
const char kManifest[] = R"({"version": {"major": 1, "minor": 2, "build": 3}})";
constexpr uint64_t kGiB = uint64_t(1) << 30;

// Peak memory of this process so far, in bytes.
uint64_t PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_maxrss) * 1024;
}

// Overwrites bytes in place, without reading the (possibly huge) file.
void Patch(const std::string& path, uint64_t offset, uint64_t value) {
    auto file = VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE);
    uint8_t bytes[8];
    vekm::write_lile64(bytes, value);
    ASSERT_TRUE(file->Seek(int64_t(offset), VEK_SEEK_START));
    ASSERT_EQ(file->Write(bytes, sizeof bytes), sizeof bytes);
}

// JSON text padded with blanks to exactly `size` bytes.
std::string Padded(const std::string& json, size_t size) { return json + std::string(size - json.size(), ' '); }

class WorkerHostileDriveTest : public korvid_test::WorkerFixture {
protected:
    void AddImage(const std::string& drive, const std::string& name) {
        korvid_test::WriteImageV2(dir.file(drive + "/disc/" + name), "{}");
    }
    std::string PolicyPath(const std::string& drive) { return dir.file(drive + "/disc/policy.json.txt"); }
    std::string ImagePath(const std::string& drive, const std::string& name) {
        return dir.file(drive + "/disc/" + name);
    }
};

// The case as found: one image, no policy file, and the temporary name of
// the policy save a link to a file outside the drive. Plugging the drive in
// writes the new policy file; the outside file stays as it was. Saving from
// the window later finds another such link and leaves its target alone too.
TEST_F(WorkerHostileDriveTest, PolicySavesNeverWriteThroughAPlantedLink) {
    const std::string victim = dir.write("outside/victim", "precious");
    MakeDrive("d");
    AddImage("d", "a.ldimg");
    fs::create_symlink(victim, PolicyPath("d") + ".tmp");
    StartWorker({"d"});

    const DriveInfo drive = WaitForDrive("d");
    EXPECT_EQ(ReadFileBytes(victim), "precious");
    EXPECT_EQ(ReadFileBytes(PolicyPath("d")), kOnePolicy);
    EXPECT_FALSE(fs::is_symlink(PolicyPath("d")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(PolicyPath("d") + ".tmp")));

    for (const std::string& linkAt : {PolicyPath("d") + ".tmp", PolicyPath("d")}) {
        SCOPED_TRACE(linkAt);
        fs::remove(linkAt);
        fs::create_symlink(victim, linkAt);
        drive.policy->SetDefaultImageName(drive.policy->GetDefaultImageName() + L"x");
        worker->SavePolicy(drive.policy, Root("d"));
        EXPECT_EQ(ReadFileBytes(victim), "precious");
        EXPECT_FALSE(fs::is_symlink(PolicyPath("d")));
        EXPECT_EQ(ReadFileBytes(PolicyPath("d")), drive.policy->SerializeToJson());
    }
}

// A drive whose disc or korvid folder is a link to a folder elsewhere is no
// Korvid drive: scanning it would write the policy file (and an update the
// board software) into that folder.
TEST_F(WorkerHostileDriveTest, DriveFoldersThatAreLinksMakeNoDrive) {
    const std::string elsewhere = dir.mkdir("elsewhere");
    korvid_test::WriteImageV2(dir.file("elsewhere/a.ldimg"), "{}");
    MakeDrive("good");
    for (const char* folder : {"disc", "korvid"}) {
        const std::string drive = std::string("linked-") + folder;
        MakeDrive(drive);
        fs::remove(dir.file(drive + "/" + folder));
        fs::create_directory_symlink(elsewhere, dir.file(drive + "/" + folder));
    }
    StartWorker({"linked-disc", "linked-korvid", "good"});

    WaitForDrive("good");
    EXPECT_FALSE(HasDrive("linked-disc"));
    EXPECT_FALSE(HasDrive("linked-korvid"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("elsewhere/policy.json.txt"))));
}

// A policy far above any real one, or one that never ends, fails as an
// unreadable policy does: logged, the drive left out, the others listed.
TEST_F(WorkerHostileDriveTest, OversizedOrEndlessPolicyIsHandledLikeAnUnreadableOne) {
    const std::string empty = R"({"default": ""})";
    MakeDrive("at-bound");
    dir.write("at-bound/disc/policy.json.txt", Padded(empty, Policy::kMaxFileBytes));
    MakeDrive("over-bound");
    dir.write("over-bound/disc/policy.json.txt", Padded(empty, Policy::kMaxFileBytes + 1));
    MakeDrive("endless");
    fs::create_symlink("/dev/zero", PolicyPath("endless"));
    StartWorker({"at-bound", "over-bound", "endless"});

    WaitForDrive("at-bound");
    ASSERT_TRUE(WaitForLog("Unexpected exception: Parsing JSON failed: JSON parse fail"));
    ASSERT_TRUE(WaitForLog("Unexpected exception: " + PolicyPath("endless") + " could not be opened"));
    EXPECT_FALSE(HasDrive("over-bound"));
    EXPECT_FALSE(HasDrive("endless"));
    EXPECT_TRUE(fs::is_symlink(PolicyPath("endless"))) << "an unreadable policy is not replaced";
    EXPECT_LT(PeakMemory(), uint64_t(300) << 20);
}

TEST_F(WorkerHostileDriveTest, OversizedOrEndlessManifestLeavesTheDriveWithoutOne) {
    MakeDrive("at-bound");
    dir.write("at-bound/korvid/manifest.json.txt", Padded(kManifest, Manifest::kMaxFileBytes));
    MakeDrive("over-bound");
    dir.write("over-bound/korvid/manifest.json.txt", Padded(kManifest, Manifest::kMaxFileBytes + 1));
    MakeDrive("endless");
    fs::create_symlink("/dev/zero", dir.file("endless/korvid/manifest.json.txt"));
    StartWorker({"at-bound", "over-bound", "endless"});

    const DriveInfo atBound = WaitForDrive("at-bound");
    ASSERT_TRUE(atBound.manifest);
    EXPECT_EQ(atBound.manifest->GetVersion()->GetBuild(), 3u);
    EXPECT_FALSE(WaitForDrive("over-bound").manifest);
    EXPECT_FALSE(WaitForDrive("endless").manifest);
    EXPECT_EQ(CountLog("Error parsing manifest file: JSON parse failed"), 1u);
    EXPECT_LT(PeakMemory(), uint64_t(300) << 20);
}

// Sparse 1 GiB images (no disk space taken) whose headers claim the whole
// file: as an index, as an ID blob, or an ID blob above its bound. Each is
// logged and left out without being read; the drive keeps its good image.
TEST_F(WorkerHostileDriveTest, ImagesClaimingTheWholeFileAreLeftOutUnread) {
    MakeDrive("d");
    AddImage("d", "a.ldimg");
    const struct {
        const char* name;
        uint64_t offset;  // of the 64-bit field changed
        uint64_t value;
        const char* message;
    } cases[] = {
        // Blob count 2^60 and the index right after the header.
        {"count.ldimg", 20, uint64_t(1) << 60, "container header could not be read"},
        {"idblob.ldimg", 36, kGiB - 36 - 32, "unexpected error reading JSON data"},
        {"bound.ldimg", 36, 4 + DiscImageScanner::kMaxIdJsonBytes + 1, "unexpected error reading JSON data"},
    };
    for (const auto& c : cases) {
        const std::string path = ImagePath("d", c.name);
        AddImage("d", c.name);
        SetFileLength(path, kGiB);
        Patch(path, c.offset, c.value);
        if (c.offset == 20) Patch(path, 28, 36);
    }
    StartWorker({"d"});

    const DriveInfo drive = WaitForDrive("d");
    ASSERT_EQ(drive.discImages.size(), 1u);
    EXPECT_EQ(drive.discImages.front().fileName, L"a.ldimg");
    for (const auto& c : cases) {
        EXPECT_EQ(CountLog("Error when trying to scan disc image " + ImagePath("d", c.name) + ": " + c.message), 1u)
            << c.name;
    }
    EXPECT_LT(PeakMemory(), uint64_t(300) << 20);
}

}  // namespace
