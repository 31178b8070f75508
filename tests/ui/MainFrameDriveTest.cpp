// The window over the real worker and selection facade, scanning a drive
// folder under a temporary directory, as a user plugging in a drive sees it.
#include "ui/MainFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "policy/PolicyFactory.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/text/vekm_utf8.h"
#include "worker/DiscImageFixtures.h"
#include "support/RealFileUtil.h"
#include "worker/Worker.h"

namespace {

using korvid_test::DiscRow;
using korvid_test::SideBarEntry;
using korvid_test::Utf8;

using Radios = std::vector<bool>;

class MainFrameDriveTest : public korvid_test::MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        dir_.mkdir("usb/korvid");
        dir_.mkdir("usb/disc");
        korvid_test::WriteImage(dir_.file("usb/disc/a.ldimg"), korvid_test::IdPayloadV1(640, 480));
        korvid_test::WriteImage(dir_.file("usb/disc/b.ldimg"), korvid_test::IdPayloadV1(720, 480));
        korvid_test::WriteImage(dir_.file("usb/disc/c.ldimg"), korvid_test::IdPayloadV1(720, 576));
        env_ = std::make_unique<korvid_test::EnvGuard>("KORVID_DRIVE_ROOTS", dir_.file("usb"));
        // A broadcast port of its own: port 2023 may be held by another test.
        BoardNetwork quiet;
        quiet.broadcastPort = 0;
        realWorker_ = Worker::GetInstance(nullptr, &fileUtil_, policyFactory_.get(), nullptr, quiet);
        realManager_ = Manager::CreateInstance(realWorker_.get());
        workerService_ = realWorker_.get();
        managerService_ = realManager_.get();
        root_ = vekm::FromUTF8ExW(dir_.file("usb") + "/");
    }

    void TearDown() override {
        // The window goes first, then the facade, then the worker's thread.
        MainFrameFixture::TearDown();
        realManager_.reset();
        realWorker_.reset();
    }

    bool DriveScanned() {
        const uint32_t start = VekTimerUtil::RefreshTimer();
        while (realManager_->GetDriveInfo().count(root_) == 0 || !realWorker_->DiscAndPlayerIDsSuccessfullyLoaded()) {
            if (VekTimerUtil::GetElapsedMs(start) > 15000) return false;
            VekTimerUtil::MakeDelay(2);
        }
        // Start-up's download steps, over once the ID database flag is set,
        // have logged about the servers and cache folder this test does
        // without; only what the window does from here on counts.
        realWorker_->GetErrorLog();
        return true;
    }

    // Rows of our drive only: the machine may have Korvid drives of its own.
    std::vector<DiscRow> Rows() {
        EXPECT_EQ(realManager_->GetSelectedDrivePath(), root_);
        return TableRows();
    }

    korvid_test::TempDir dir_;
    korvid_test::RealFileUtil fileUtil_;
    std::shared_ptr<IPolicyFactory> policyFactory_ = PolicyFactory::GetInstance();
    std::unique_ptr<korvid_test::EnvGuard> env_;
    std::shared_ptr<IWorker> realWorker_;
    std::shared_ptr<IManager> realManager_;
    std::wstring root_;
};

TEST_F(MainFrameDriveTest, ChoosingAndSavingTheStartupDiscOfARealDrive) {
    ASSERT_TRUE(DriveScanned());
    auto& frame = Frame();
    realManager_->SetSelectedDrivePath(root_);
    frame.Pass();

    // Every image is listed with its name (their order has a test of its own).
    std::vector<DiscRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    std::map<std::string, std::string> names;
    for (const DiscRow& row : rows) names[row.fileName] = row.discName;
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"a.ldimg", "Older 640x480 disc"},
                                                         {"b.ldimg", "Older 720x480 disc"},
                                                         {"c.ldimg", "Older 720x576 disc"}}));
    bool listed = false;
    // A temporary folder's root may be too long for the sidebar, which then
    // shows its end behind an ellipsis.
    const std::string root = Utf8(wxString(root_));
    const auto showsRoot = [&](const std::string& shown) {
        if (shown == root) return true;
        const std::string end = shown.size() > 3 && shown.compare(0, 3, "...") == 0 ? shown.substr(3) : "";
        return !end.empty() && root.size() > end.size() && root.compare(root.size() - end.size(), end.size(), end) == 0;
    };
    for (const SideBarEntry& entry : SideBar()) {
        if (!showsRoot(entry.texts.front())) continue;
        listed = true;
        EXPECT_TRUE(entry.highlighted);
        EXPECT_EQ(entry.texts.back(), rows.front().discName + "...");
    }
    EXPECT_TRUE(listed);
    // The worker wrote the missing policy with the first image at start-up.
    EXPECT_EQ(StartupRadios(), (Radios{true, false, false}));
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());

    const std::string chosen = rows[2].fileName;
    ChooseStartupDisc(2);
    frame.Pass();
    EXPECT_EQ(StartupRadios(), (Radios{false, false, true}));
    EXPECT_TRUE(frame.m_saveChangesButton->IsEnabled());

    Click(frame.m_saveChangesButton);
    frame.Pass();
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
    const std::string written = korvid_test::ReadFileBytes(dir_.file("usb/disc/policy.json.txt"));
    EXPECT_NE(written.find("\"default\": \"" + chosen + "\""), std::string::npos) << written;
    EXPECT_FALSE(frame.m_errorDrawer->IsShown());
}

TEST_F(MainFrameDriveTest, ASaveThatFailsShowsTheMessageInTheErrorDrawer) {
    ASSERT_TRUE(DriveScanned());
    auto& frame = Frame();
    realManager_->SetSelectedDrivePath(root_);
    frame.Pass();
    // A folder in the policy file's place cannot be replaced, not even by root.
    ASSERT_EQ(std::remove(dir_.file("usb/disc/policy.json.txt").c_str()), 0);
    dir_.mkdir("usb/disc/policy.json.txt");

    ChooseStartupDisc(1);
    frame.Pass();
    Click(frame.m_saveChangesButton);
    frame.Pass();
    EXPECT_TRUE(frame.m_errorDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_errorTitle->GetLabelText()), "1 errors have occurred since they were last cleared");
    korvid_test::ClickOn(frame.m_errorExpandBitmap);
    frame.Pass();
    // The drive is named, and the reason when the drive tells one.
    EXPECT_EQ(Utf8(frame.m_errorText->GetValue()), "Unable to write the policy file to the Korvid drive at " +
                                                       dir_.file("usb") + "/: the file could not be written\n");
    EXPECT_TRUE(frame.m_saveChangesButton->IsEnabled());
}

// The images show in name order without regard to case, whatever order the
// file system lists them in; reading the drive again, as after an update of
// its board software, keeps it selected; and a drive whose policy file
// cannot be written shows no unsaved changes the user did not make.
TEST_F(MainFrameDriveTest, RowsInNameOrderSelectionKeptWhileReadAgainNothingUnsavedWhenUnwritable) {
    ASSERT_TRUE(DriveScanned());
    auto& frame = Frame();
    realManager_->SetSelectedDrivePath(root_);
    frame.Pass();
    for (const char* name : {"00188.ldimg", "00018.ldimg", "B.ldimg", "00114.ldimg"}) {
        korvid_test::WriteImage(dir_.file(std::string("usb/disc/") + name), korvid_test::IdPayloadV1(640, 480));
    }
    std::remove(dir_.file("usb/disc/policy.json.txt").c_str());
    // A folder where the new policy file must go stops the write even for root.
    dir_.mkdir("usb/disc/policy.json.txt.tmp");
    realWorker_->RefreshDrive(root_);
    frame.Pass();
    EXPECT_EQ(realManager_->GetSelectedDrivePath(), root_) << "kept while the drive is read again";

    const uint32_t start = VekTimerUtil::RefreshTimer();
    while (realManager_->GetDriveInfo().count(root_) == 0 && VekTimerUtil::GetElapsedMs(start) < 15000) {
        VekTimerUtil::MakeDelay(2);
    }
    frame.Pass();
    EXPECT_EQ(realManager_->GetSelectedDrivePath(), root_);
    const std::vector<std::string> names = {"00018.ldimg", "00114.ldimg", "00188.ldimg", "a.ldimg",
                                            "B.ldimg",     "b.ldimg",     "c.ldimg"};
    const std::vector<DiscRow> rows = Rows();
    ASSERT_GE(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].fileName, names[i]);
    }
    EXPECT_EQ(StartupRadios().front(), true);
    EXPECT_FALSE(frame.m_saveChangesButton->IsEnabled());
}

}  // namespace
