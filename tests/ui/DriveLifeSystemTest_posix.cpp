// A drive's whole life against real parts, as the window lives it: a
// prepared volume (an ext4 image on a loop device) is mounted under /media;
// the worker, which listens to the system and would otherwise look only
// every 10 minutes here, lists it; its policy is saved (on the device when
// the save returns) and it is updated (ArchiveInstall, holding the drive as
// the updater does); an eject asked for during the update is refused; then the window's eject (DriveEject over ui_eject_drive, through
// GIO) unmounts it and the drive leaves the list. Runs in the private mount
// namespace and session bus of the ctest entry ui_drive_eject.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "contracts/IUnzip.h"
#include "contracts/IUnzipFactory.h"
#include "policy/PolicyFactory.h"
#include "support/RealFileUtil.h"
#include "support/ScratchVolume.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "support/desktop/PumpUntil.h"
#include "ui/panels/DriveEject.h"
#include "ui/ui_eject.h"
#include "updater/ArchiveInstall.h"
#include "updater/IJobControl.h"
#include "vek/text/vekm_utf8.h"
#include "vek/zip/VekUnzipFactory.h"
#include "worker/Worker.h"

namespace {

constexpr long kWaitMs = 20000;
const char kMount[] = "/media/KORVID_LIFE";

class Files : public korvid_test::RealFileUtil {
public:
    std::wstring GetCurrentDir() override { return L"/"; }
    std::wstring GetCacheDir() override { return L"/"; }
};

// The runtime library's zip reader behind the updater's interface, as the
// application's own factory is.
class Unzip : public IUnzip {
public:
    explicit Unzip(const std::wstring& path) : archive_(VekUnzipFactory::CreateInstance(path)) {}
    vek_buf ReadFile(const std::string& name) override { return archive_->ReadFile(name); }
    void TestAll(IVekZipNotify* notify) override { archive_->TestAll(notify); }
    void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) override {
        archive_->ExtractAll(folder, notify);
    }
    void ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) override {
        archive_->ExtractAllInto(folder, name, notify);
    }

private:
    std::shared_ptr<IVekUnzip> archive_;
};

class UnzipFactory : public IUnzipFactory {
public:
    std::shared_ptr<IUnzip> CreateUnzipInstance(const std::wstring& path) override {
        return std::make_shared<Unzip>(path);
    }
};

class RunToEnd : public IJobControl {
public:
    bool ShouldStop() override { return false; }
    void SetProgress(double) override {}
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DriveLifeSystemTest, ADriveArrivesIsSavedAndUpdatedOnTheDeviceAndLeavesWhenEjected) {
    if (!korvid_test::PrivateMediaFolder()) {
        GTEST_SKIP() << "needs the private mount namespace of the ctest entry ui_drive_eject";
    }
    korvid_test::TempDir dir;
    korvid_test::ScratchVolume volume(dir.mkdir("stage"), dir.mkdir("image"));
    if (!volume.mounted() || volume.image().empty()) GTEST_SKIP() << "this machine mounts no loop device";
    dir.mkdir("stage/korvid");
    dir.mkdir("stage/disc");
    const std::wstring root = vekm::FromUTF8ExW(std::string(kMount) + "/");

    Files files;
    auto policies = PolicyFactory::GetInstance();
    WorkerTiming timing;
    timing.driveScanIntervalMs = 10u * 60u * 1000u;
    BoardNetwork quiet;
    quiet.broadcastPort = 0;
    auto worker = Worker::GetInstance(nullptr, &files, policies.get(), nullptr, quiet, timing);
    ASSERT_TRUE(korvid_test::PumpUntil([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }, kWaitMs));
    // The start-up's own complaints (no update server here) are not the drive's.
    worker->GetErrorLog();
    ASSERT_TRUE(volume.MoveTo(kMount));
    ASSERT_TRUE(korvid_test::PumpUntil([&] { return worker->EnumerateKorvidDriveInfo().count(root) == 1; }, kWaitMs));

    // Saved: on the device when SavePolicy returns.
    std::shared_ptr<IPolicy> policy = worker->EnumerateKorvidDriveInfo().at(root).policy;
    policy->SetDefaultImageName(L"saved-to-the-device.ldimg");
    worker->SavePolicy(policy, root);
    EXPECT_NE(FileBytes(volume.image()).find(policy->SerializeToJson()), std::string::npos);

    std::vector<std::string> notices;
    DriveEject eject(worker.get(), ui_eject_drive, [&](const std::string& text) { notices.push_back(text); });

    // Updated, with the drive held as the updater holds it: an eject now is
    // refused.
    const std::string archive = dir.file("launcher.zip");
    korvid_test::MakeZipPython(archive, {{"korvid/board.bin", std::string(200000, 'k')}});
    ASSERT_TRUE(worker->ReserveDrive(root));
    eject.Start(root);
    ArchiveInstall::Request request;
    request.archivePath = vekm::FromUTF8ExW(archive);
    request.folder = root;
    request.manifestText = "{\"version\": \"1.2.3\"}";
    UnzipFactory unzip;
    RunToEnd control;
    ArchiveInstall::Run(&unzip, request, control);
    worker->ReleaseDrive(root);
    EXPECT_TRUE(volume.mounted());
    EXPECT_EQ(FileBytes(std::string(kMount) + "/korvid/board.bin"), std::string(200000, 'k'));
    std::vector<std::string> log;
    for (std::string& line : worker->GetErrorLog()) log.push_back(line);
    EXPECT_EQ(log, std::vector<std::string>{DriveEject::UpdatingMessage(root)});

    // Ejected through the volume service: gone from the system and the list.
    eject.Start(root);
    ASSERT_TRUE(korvid_test::PumpUntil([&] { return !notices.empty(); }, kWaitMs)) << "the eject never answered";
    EXPECT_EQ(notices, std::vector<std::string>{"The Korvid drive at /media/KORVID_LIFE/ can now be removed."});
    EXPECT_FALSE(volume.mounted());
    EXPECT_TRUE(korvid_test::PumpUntil([&] { return worker->EnumerateKorvidDriveInfo().count(root) == 0; }, kWaitMs));
    EXPECT_TRUE(worker->GetErrorLog().empty());
}

}  // namespace
