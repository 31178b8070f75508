// The update drawer's model over a scripted updater: every text it can show,
// what it shows and enables, and the two user actions.
#include "updater/UpdateDrawer.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "contracts/IConfig.h"
#include "updater/IUpdater.h"
#include "updater/IUpdaterState.h"
#include "support/FakeUpdater.h"
#include "support/MemoryConfig.h"

namespace {

// Only active and installKeys steer the drawer here. The Find methods report no record and the
// writing methods drop what they are given, so a test sets the two fields directly instead of
// building real download or install records.
class ScriptedState : public IUpdaterState {
public:
    bool active = false;

    DownloadState* FindDownload(UpdatePackage) override { return nullptr; }
    void InsertDownload(UpdatePackage, const DownloadState&) override {}
    void DeleteDownload(UpdatePackage) override {}
    InstallState* FindInstall(const std::wstring&) override { return nullptr; }
    void InsertInstall(const std::wstring&, const InstallState&) override {}
    void DeleteInstall(const std::wstring&) override {}
    std::list<std::wstring> GetInstallKeys() override { return installKeys; }
    std::list<std::wstring> installKeys;
    bool AnyDownloadOrInstallIsActive() override { return active; }
    bool GetManifestCacheValid() override { return false; }
    void SetManifestCacheValid(bool) override {}
};

// Only the expanded flag matters here; every write of it is noted.
using ExpandedFlagConfig = korvid_test::MemoryConfig;

class UpdateDrawerTest : public ::testing::Test {
protected:
    // Both packages are still being checked until a test says otherwise.
    UpdateDrawerTest() { updater_.manager = UPDATE_STATUS_CHECKING; }

    // The three fakes are declared before drawer_, which is given their addresses: they are built
    // before it and destroyed after it.
    korvid_test::FakeUpdater updater_;
    ScriptedState state_;
    ExpandedFlagConfig config_;
    std::shared_ptr<IUpdateDrawer> drawer_ = UpdateDrawer::GetInstance(&updater_, &state_, &config_);
};

// One row of the collapsed-text table. The expanded test walks the same rows for their status and
// drive flag and ignores the collapsed text.
struct TextCase {
    const char* name;
    UpdateStatus manager;
    bool driveUpdate;
    const char* collapsed;
};

// Collapsed, the status ends in a full stop and two blanks, also when the
// drive sentence follows it.
const TextCase kCollapsedTexts[] = {
    {"Checking", UPDATE_STATUS_CHECKING, false, "Korvid Manager update is checking.  "},
    {"UpToDate", UPDATE_STATUS_UNAVAILABLE, false, ""},
    {"UpToDateDrive", UPDATE_STATUS_UNAVAILABLE, true, "One or more Korvid drives can be updated."},
    {"Available", UPDATE_STATUS_AVAILABLE, false, "Korvid Manager update is available.  "},
    {"AvailableDrive", UPDATE_STATUS_AVAILABLE, true,
     "Korvid Manager update is available.  One or more Korvid drives can be updated."},
    {"Downloading", UPDATE_STATUS_DOWNLOADING, false, "Korvid Manager update is downloading.  "},
    {"NeedsRestart", UPDATE_STATUS_DOWNLOADED, false, "Korvid Manager update is downloaded (needs restart).  "},
    {"Installing", UPDATE_STATUS_INSTALLING, false, "Korvid Manager update is installing.  "},
    {"Installed", UPDATE_STATUS_INSTALLED, false, "Korvid Manager update is installed.  "},
    {"Error", UPDATE_STATUS_ERROR, false, "Korvid Manager update is error.  "},
    {"ErrorDrive", UPDATE_STATUS_ERROR, true,
     "Korvid Manager update is error.  One or more Korvid drives can be updated."},
    {"UnknownIsError", static_cast<UpdateStatus>(42), false, "Korvid Manager update is error.  "},
};

// One drawer serves all rows, so GetText has to ask the updater afresh on each call; a status
// remembered from an earlier row would fail the next one.
TEST_F(UpdateDrawerTest, CollapsedTextNamesTheManagerStatusAndTheDrives) {
    for (const TextCase& c : kCollapsedTexts) {
        SCOPED_TRACE(c.name);
        updater_.manager = c.manager;
        updater_.driveUpdate = c.driveUpdate;
        EXPECT_EQ(drawer_->GetText(), c.collapsed);
    }
}

// Expanded, the updater's sentences, each ended by a line feed, whatever the
// status.
TEST_F(UpdateDrawerTest, ExpandedTextIsTheDescriptionOneSentenceALine) {
    // Set straight in the settings, after the drawer was made, so the drawer must read the flag
    // when the text is asked for.
    config_.expanded = true;
    struct Case {
        const char* name;
        std::list<std::string> description;
        const char* text;
    };
    const Case cases[] = {
        {"NotLoaded", {"Not available yet, I'm working on it."}, "Not available yet, I'm working on it.\n"},
        {"Nothing", {}, ""},
        {"ManagerAndDrive",
         {"Korvid Manager is at v1.0.25 and can be updated to v1.0.26", "The Korvid drive at /media/k can be updated."},
         "Korvid Manager is at v1.0.25 and can be updated to v1.0.26\nThe Korvid drive at /media/k can be updated.\n"},
    };
    // Crosses the twelve status rows with the three descriptions, 36 combinations, to show that
    // neither the status nor the drive flag leaks into the expanded text. With an empty
    // description the text is empty even while an update is available.
    for (const TextCase& status : kCollapsedTexts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(status.name) + "/" + c.name);
            updater_.manager = status.manager;
            updater_.driveUpdate = status.driveUpdate;
            updater_.description = c.description;
            EXPECT_EQ(drawer_->GetText(), c.text);
        }
    }
}

TEST_F(UpdateDrawerTest, VisibleInstallingAndRestartFollowTheManagerStatus) {
    struct Case {
        const char* name;
        UpdateStatus manager;
        bool driveUpdate;
        bool visible;
        bool installing;
        bool restart;
    };
    // The rows follow three rules. Visible holds while the manager's update is available,
    // downloading or installing, or whenever a drive can be updated. Installing holds for
    // downloading and installing alone. Restart holds for the downloaded status alone, with or
    // without a drive update: NeedsRestartDrive is both visible and waiting for a restart.
    const Case cases[] = {
        {"Checking", UPDATE_STATUS_CHECKING, false, false, false, false},
        {"UpToDate", UPDATE_STATUS_UNAVAILABLE, false, false, false, false},
        {"UpToDateDrive", UPDATE_STATUS_UNAVAILABLE, true, true, false, false},
        {"Available", UPDATE_STATUS_AVAILABLE, false, true, false, false},
        {"Downloading", UPDATE_STATUS_DOWNLOADING, false, true, true, false},
        {"NeedsRestart", UPDATE_STATUS_DOWNLOADED, false, false, false, true},
        {"NeedsRestartDrive", UPDATE_STATUS_DOWNLOADED, true, true, false, true},
        {"Installing", UPDATE_STATUS_INSTALLING, false, true, true, false},
        {"Installed", UPDATE_STATUS_INSTALLED, false, false, false, false},
        {"Error", UPDATE_STATUS_ERROR, false, false, false, false},
        {"ErrorDrive", UPDATE_STATUS_ERROR, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updater_.manager = c.manager;
        updater_.driveUpdate = c.driveUpdate;
        EXPECT_EQ(drawer_->IsVisible(), c.visible);
        EXPECT_EQ(drawer_->IsInstallActive(), c.installing);
        EXPECT_EQ(drawer_->IsRestartNeeded(), c.restart);
    }
}

// The launcher archive downloading in the background keeps the button
// disabled although the manager itself is up to date.
TEST_F(UpdateDrawerTest, UpdateButtonIsDisabledWhileAnythingIsRecorded) {
    updater_.manager = UPDATE_STATUS_UNAVAILABLE;
    updater_.launcher = UPDATE_STATUS_DOWNLOADING;
    state_.active = true;
    EXPECT_FALSE(drawer_->IsUpdateButtonEnabled());
    // The active flag alone does not bring up the install row: the manager is up to date and there
    // are no install keys.
    EXPECT_FALSE(drawer_->IsInstallActive());
    // Only the recorded activity changes; the launcher's status still says downloading. The button
    // must therefore follow AnyDownloadOrInstallIsActive and not the package status.
    state_.active = false;
    EXPECT_TRUE(drawer_->IsUpdateButtonEnabled());
}

// Cancel used to be accepted and ignored; it now stops what is running.
TEST_F(UpdateDrawerTest, UpdateButtonStartsEveryUpdateAndCancelStopsThem) {
    drawer_->OnUpdateButtonClicked();
    EXPECT_EQ(updater_.beginCalls, 1);
    EXPECT_EQ(updater_.cancels, 0);
    drawer_->OnInstallCanceled();
    // Still one: canceling must not start the updates again.
    EXPECT_EQ(updater_.beginCalls, 1);
    EXPECT_EQ(updater_.cancels, 1);
}

// A drive update shows the install row (its gauge and "Cancel") too; the
// manager's own install record alone does not add to the manager's status.
TEST_F(UpdateDrawerTest, InstallRowFollowsDriveUpdates) {
    updater_.manager = UPDATE_STATUS_UNAVAILABLE;
    state_.active = true;
    state_.installKeys = {L""};
    EXPECT_FALSE(drawer_->IsInstallActive());
    // Records keyed by a drive root do count, although the manager's status is still unavailable.
    state_.installKeys = {L"/media/a/", L"/media/b/"};
    EXPECT_TRUE(drawer_->IsInstallActive());
    // The active flag stays true here, so the row can only go away because the keys are gone.
    state_.installKeys.clear();
    EXPECT_FALSE(drawer_->IsInstallActive());
}

TEST_F(UpdateDrawerTest, ProgressIsTheUpdatersForTheManager) {
    updater_.progress = 0.999;
    // Compared exactly: the fraction is handed through as it is, so 0.999 must not arrive as 1.
    EXPECT_EQ(drawer_->GetInstallProgress(), 0.999);
    // Holds the whole list of questions, so a second query, or one for the launcher package, would
    // fail as well.
    EXPECT_EQ(updater_.progressAsked, std::vector<UpdatePackage>{UPDATE_PACKAGE_MANAGER});
}

TEST_F(UpdateDrawerTest, ExpandTwiceRestoresTheFlagAndWritesItBothTimes) {
    EXPECT_FALSE(drawer_->IsExpanded());
    drawer_->OnExpandClicked();
    EXPECT_TRUE(drawer_->IsExpanded());
    drawer_->OnExpandClicked();
    EXPECT_FALSE(drawer_->IsExpanded());
    // Each click writes the opposite of the current flag at once: false becomes true, then true
    // becomes false. Checking the written values catches a drawer that only flips a copy of its
    // own.
    EXPECT_EQ(config_.written, (std::vector<bool>{true, false}));
}

TEST(UpdateStatusToStringTest, EveryStatusHasItsWord) {
    // The plain numbers pin the order of the enumerators as well as their words, so inserting a
    // status in the middle shows up here. The values 8 and -1 lie outside the eight known statuses
    // on either side and must fall back to "error".
    const std::pair<int, const char*> cases[] = {
        {0, "checking"},   {1, "unavailable"}, {2, "available"}, {3, "downloading"}, {4, "downloaded (needs restart)"},
        {5, "installing"}, {6, "installed"},   {7, "error"},     {8, "error"},       {-1, "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(UpdateDrawer::UpdateStatusToString(static_cast<UpdateStatus>(c.first)), c.second);
    }
}

// The drive software downloads by itself while the manager may be up to
// date: the drawer model still says so, with its progress, so that the user
// sees more than a grey button.
TEST_F(UpdateDrawerTest, EveryDownloadTheUserWaitsForIsShownWithItsProgress) {
    struct Case {
        const char* name;
        UpdateStatus manager;
        UpdateStatus launcher;
        double progress;
        bool active;
        const char* text;
    };
    // The percentage is cut down to a whole number, not rounded: 0.429 gives 42.9 and shows as
    // 42%, where rounding would show 43%. When both packages download, the text names the
    // manager's. Installing counts as active for IsInstallActive, but not for IsDownloadActive.
    const Case cases[] = {
        {"drive software alone", UPDATE_STATUS_UNAVAILABLE, UPDATE_STATUS_DOWNLOADING, 0.429, true,
         "Downloading the Korvid drive software: 42%"},
        {"the manager's update", UPDATE_STATUS_DOWNLOADING, UPDATE_STATUS_UNAVAILABLE, 0.07, true,
         "Downloading the Korvid Manager update: 7%"},
        {"both: the manager's is followed", UPDATE_STATUS_DOWNLOADING, UPDATE_STATUS_DOWNLOADING, 1.0, true,
         "Downloading the Korvid Manager update: 100%"},
        {"nothing downloading", UPDATE_STATUS_AVAILABLE, UPDATE_STATUS_UNAVAILABLE, 0, false, ""},
        {"extracting is not downloading", UPDATE_STATUS_INSTALLING, UPDATE_STATUS_UNAVAILABLE, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updater_.manager = c.manager;
        // Set for each row along with the manager's status, since all rows share one updater and a
        // launcher download left from an earlier row would turn the idle rows active.
        updater_.launcher = c.launcher;
        updater_.progress = c.progress;
        EXPECT_EQ(drawer_->IsDownloadActive(), c.active);
        EXPECT_EQ(drawer_->GetDownloadText(), c.text);
        if (c.active) {
            // The gauge gets the full fraction, 0.429 in the first row, while the text beside it
            // shows the cut 42%.
            EXPECT_EQ(drawer_->GetInstallProgress(), c.progress);
        }
    }
}

}  // namespace
