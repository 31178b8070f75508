// Start-up and shutdown of the real application object, in-process, on the
// test's display, with the cache folder in a temporary data folder. Each test
// runs in a process of its own under CTest (one toolkit application per
// process).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppText.h"
#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IPlatform.h"
#include "app/MyApp.h"
#include "support/EnvGuard.h"
#include "support/FakeUpdater.h"
#include "support/TempDir.h"
#include "updater/IUpdater.h"
#include "updater/IUpdaterState.h"
#include "updater/IUpdaterUtilHelper.h"
#include "contracts/IVersion.h"
#include "updater/UpdaterInjected.h"
#include "vek/base/vek_msgbox.h"
#include "contracts/IWorker.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

// What an updater saw of the application at exit.
struct ExitRecord {
    std::vector<std::string> events;
    std::string settingsAtExit;
    bool servicesAnswered = false;
};

// Asks each of the updater's services something, as an updater at exit would.
bool ServicesAnswer(UpdaterInjected& s) {
    s.worker->EnumerateKorvidDriveRootPaths();
    s.helper->GetKorvidDrivePathsThatNeedUpdate();
    return s.config->GetQuality() == QUALITY_DEV && s.version->GetString() == "v1.0.25" &&
           s.platform->GetPlatform() == PLATFORM_LINUX_X86 && !s.fileUtil->GetCurrentDir().empty() &&
           !s.state->AnyDownloadOrInstallIsActive() && s.util != nullptr && s.downloaderFactory != nullptr;
}

// The real application, except that message boxes are recorded instead of
// waiting to be dismissed, and a test may put in an updater of its own.
class RecordingApp : public MyApp {
public:
    std::vector<std::string> shownExceptions;
    // Caption, then text.
    std::vector<std::pair<std::string, std::string>> shownMessages;
    std::function<std::shared_ptr<IUpdater>(UpdaterInjected*)> makeUpdater;

protected:
    void ShowStartupException(const wxString& message) override { shownExceptions.push_back(message.utf8_string()); }
    void ShowMessage(const wxString& text, const wxString& caption) override {
        shownMessages.emplace_back(caption.utf8_string(), text.utf8_string());
    }
    std::shared_ptr<IUpdater> CreateUpdater(UpdaterInjected* services) override {
        return makeUpdater ? makeUpdater(services) : MyApp::CreateUpdater(services);
    }
};

class MyAppTest : public ::testing::Test {
protected:
    // Starts the application with the given arguments; false when start-up
    // refused them or failed.
    bool Start(std::vector<std::string> args) {
        args.insert(args.begin(), "korvid-manager");
        args_ = args;
        for (auto& a : args_) argvStore_.push_back(a.data());
        argc_ = static_cast<int>(argvStore_.size());
        app_ = new RecordingApp();
        app_->makeUpdater = makeUpdater_;
        wxApp::SetInstance(app_);
        if (!wxEntryStart(argc_, argvStore_.data())) return false;
        started_ = true;
        running_ = app_->CallOnInit();
        return running_;
    }

    // What the toolkit does once the window is closed.
    int Close() {
        running_ = false;
        if (auto* top = app_->GetTopWindow()) top->Destroy();
        return app_->OnExit();
    }

    void TearDown() override {
        if (running_) Close();
        if (started_) wxEntryCleanup();
    }

    std::string SettingsPath() const { return data_.file("KorvidCache/config.json.txt"); }
    void WriteSettings(const std::string& text) const { data_.write("KorvidCache/config.json.txt", text); }

    korvid_test::TempDir data_;
    korvid_test::EnvGuard xdg_{"XDG_DATA_HOME", data_.path()};
    std::vector<std::string> args_;
    std::vector<char*> argvStore_;
    int argc_ = 0;
    RecordingApp* app_ = nullptr;
    std::function<std::shared_ptr<IUpdater>(UpdaterInjected*)> makeUpdater_;
    bool started_ = false;
    bool running_ = false;
};

TEST_F(MyAppTest, DevSwitchSetsRelaunchArgsAndTitleSuffix) {
    ASSERT_TRUE(Start({"-d"}));
    EXPECT_TRUE(app_->IsDevelopment());
    EXPECT_EQ(app_->RelaunchArgs(), std::vector<std::wstring>{L"-d"});
    EXPECT_EQ(app_->GetTopWindow()->GetLabel(), wxString("Korvid Manager v1.0.25") + app_text::kDevTitleSuffix);
}

TEST_F(MyAppTest, WithoutSwitchTheStableTitleAndNoRelaunchArgs) {
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(app_->IsDevelopment());
    EXPECT_TRUE(app_->RelaunchArgs().empty());
    EXPECT_EQ(app_->GetTopWindow()->GetLabel(), "Korvid Manager v1.0.25");
}

TEST_F(MyAppTest, LongDevSwitchIsAccepted) {
    ASSERT_TRUE(Start({"--dev"}));
    EXPECT_TRUE(app_->IsDevelopment());
}

// Only "-" starts a switch: "/d" is a stray parameter, which the toolkit
// refuses with its usage text, and start-up ends before the settings exist.
TEST_F(MyAppTest, SlashDIsNotTheSwitchAndEndsStartUp) {
    EXPECT_FALSE(Start({"/d"}));
    EXPECT_FALSE(app_->IsDevelopment());
    EXPECT_TRUE(app_->RelaunchArgs().empty());
    EXPECT_EQ(app_->GetTopWindow(), nullptr);
    EXPECT_TRUE(app_->shownExceptions.empty());
    EXPECT_FALSE(PathExists(SettingsPath()));
}

TEST_F(MyAppTest, FirstRunSavesTheStableChannelAtExit) {
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(PathExists(SettingsPath()));
    Close();
    EXPECT_EQ(ReadFileBytes(SettingsPath()), R"({"config_v1":{"DevEnabled":"0"}})");
}

TEST_F(MyAppTest, DevRunSavesTheDevelopmentChannelAtExit) {
    ASSERT_TRUE(Start({"-d"}));
    Close();
    EXPECT_EQ(ReadFileBytes(SettingsPath()), R"({"config_v1":{"DevEnabled":"1"}})");
}

// The command line decides the channel; the other settings carry over.
TEST_F(MyAppTest, CommandLineOverridesTheSavedChannel) {
    WriteSettings(R"({"config_v1":{"DevEnabled":"1","ShowAdvanced":"1"}})");
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(app_->GetTopWindow()->GetLabel(), "Korvid Manager v1.0.25");
    Close();
    EXPECT_EQ(ReadFileBytes(SettingsPath()), R"({"config_v1":{"DevEnabled":"0","ShowAdvanced":"1"}})");
}

TEST_F(MyAppTest, SettingsWithoutOurObjectStartOnDefaults) {
    WriteSettings(R"({"something_else":{"DevEnabled":"1"}})");
    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(app_->shownExceptions.empty());
    Close();
    EXPECT_EQ(ReadFileBytes(SettingsPath()), R"({"config_v1":{"DevEnabled":"0"}})");
}

TEST_F(MyAppTest, CacheFolderThatCannotBeMadeIsShownAndEndsStartUp) {
    data_.write("blocker", "a file where the data folder should be");
    korvid_test::EnvGuard xdg("XDG_DATA_HOME", data_.path() + "/blocker/share");
    EXPECT_FALSE(Start({}));
    ASSERT_EQ(app_->shownExceptions.size(), 1u);
    EXPECT_EQ(
        app_->shownExceptions[0].rfind("Could not create Korvid cache folder " + data_.path() + "/blocker/share", 0),
        0u)
        << app_->shownExceptions[0];
    EXPECT_EQ(app_->GetTopWindow(), nullptr);
}

// A damaged settings file is reported and left alone: start-up ends before
// anything could overwrite it.
TEST_F(MyAppTest, UnreadableSettingsAreShownAndKept) {
    const std::string damaged = R"({"config_v1":{"DevEnabled":1}})";
    WriteSettings(damaged);
    EXPECT_FALSE(Start({"-d"}));
    EXPECT_EQ(app_->shownExceptions, std::vector<std::string>{"Invalid JSON cast"});
    EXPECT_EQ(ReadFileBytes(SettingsPath()), damaged);
}

// Shutdown goes on when the settings cannot be written: the services are
// released and nothing escapes into the toolkit.
TEST_F(MyAppTest, SettingsThatCannotBeSavedDoNotStopShutdown) {
    ASSERT_TRUE(Start({}));
    data_.write("KorvidCache/config.json.txt/in-the-way", "x");
    EXPECT_NO_THROW(Close());
    EXPECT_FALSE(PathExists(data_.file("KorvidCache/config.json.txt.tmp")));
}

class MyAppExitTest : public MyAppTest {
protected:
    // Starts with -d over an updater that notes what it sees and then runs
    // atExit inside its exit hook.
    bool StartWithProbe(std::function<void()> atExit = nullptr) {
        makeUpdater_ = [this, atExit](UpdaterInjected* services) {
            // Up to date; at exit it notes what it finds, then does what the
            // test says.
            auto updater = std::make_shared<korvid_test::FakeUpdater>();
            updater->launcher = UPDATE_STATUS_UNAVAILABLE;
            updater->atExit = [this, services, atExit] {
                record_.events.push_back("exit");
                if (PathExists(SettingsPath())) record_.settingsAtExit = ReadFileBytes(SettingsPath());
                record_.servicesAnswered = ServicesAnswer(*services);
                if (atExit) atExit();
            };
            updater->atRelease = [this] { record_.events.push_back("updater released"); };
            updater_ = updater.get();
            return updater;
        };
        return Start({"-d"});
    }

    ExitRecord record_;
    // Owned by the application.
    korvid_test::FakeUpdater* updater_ = nullptr;
};

// The settings are on disk before the update is handed over, and every
// service the updater was given still answers then; the updater goes after.
TEST_F(MyAppExitTest, TheUpdateIsHandedOverAfterSavingAndBeforeAnyRelease) {
    ASSERT_TRUE(StartWithProbe());
    EXPECT_EQ(updater_->relaunchArgs, std::list<std::wstring>{L"-d"});
    EXPECT_TRUE(record_.events.empty());
    Close();
    EXPECT_EQ(record_.events, (std::vector<std::string>{"exit", "updater released"}));
    EXPECT_EQ(record_.settingsAtExit, R"({"config_v1":{"DevEnabled":"1"}})");
    EXPECT_TRUE(record_.servicesAnswered);
}

// The updater's box for a relaunch program that did not start is the
// toolkit's, shown while shutdown goes on.
TEST_F(MyAppExitTest, ARelaunchThatDoesNotStartIsShownInAMessageBox) {
    ASSERT_TRUE(StartWithProbe([] { vek_message_box("Updater failed to start.  errno is 2", "Error!"); }));
    Close();
    EXPECT_EQ(app_->shownMessages,
              (std::vector<std::pair<std::string, std::string>>{{"Error!", "Updater failed to start.  errno is 2"}}));
    EXPECT_EQ(record_.events, (std::vector<std::string>{"exit", "updater released"}));
}

TEST_F(MyAppExitTest, AnUpdaterThatThrowsAtExitIsShownAndShutdownGoesOn) {
    ASSERT_TRUE(StartWithProbe([] { throw std::runtime_error("Trying to instantiate VekProcess failed"); }));
    EXPECT_NO_THROW(Close());
    EXPECT_EQ(
        app_->shownMessages,
        (std::vector<std::pair<std::string, std::string>>{{"Error!", "Trying to instantiate VekProcess failed"}}));
    EXPECT_EQ(record_.events, (std::vector<std::string>{"exit", "updater released"}));
}

}  // namespace
