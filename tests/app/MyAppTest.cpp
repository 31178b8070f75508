// Start-up and shutdown of the real application object, in-process, on the
// test's display, with the cache folder in a temporary data folder. Each test
// runs in a process of its own under CTest (one toolkit application per
// process).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <string>
#include <vector>

#include "app/AppText.h"
#include "app/MyApp.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

// The real application, except that a start-up failure is recorded instead
// of waiting in a modal box.
class RecordingApp : public MyApp {
public:
    std::vector<std::string> shownExceptions;

protected:
    void ShowStartupException(const wxString& message) override {
        shownExceptions.push_back(message.utf8_string());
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
    EXPECT_EQ(app_->shownExceptions, std::vector<std::string>{"Could not create Korvid cache folder"});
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

}  // namespace
