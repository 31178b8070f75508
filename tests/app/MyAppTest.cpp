// Start-up and shutdown of the real application object, in-process, on the
// test's display. Each test runs in a process of its own (one toolkit
// application per process).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "app/AppText.h"
#include "app/MyApp.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

class MyAppTest : public ::testing::Test {
protected:
    // Starts the application with the given arguments; false when start-up
    // refused them.
    bool Start(std::vector<std::string> args) {
        args.insert(args.begin(), "korvid-manager");
        for (auto& a : args) argvStore_.push_back(a.data());
        argc_ = static_cast<int>(argvStore_.size());
        app_ = new MyApp();
        wxApp::SetInstance(app_);
        if (!wxEntryStart(argc_, argvStore_.data())) return false;
        started_ = true;
        return app_->CallOnInit();
    }

    void TearDown() override {
        if (!started_) return;
        if (auto* top = app_->GetTopWindow()) top->Destroy();
        app_->OnExit();
        wxEntryCleanup();
    }

    korvid_test::TempDir data_;
    korvid_test::EnvGuard xdg_{"XDG_DATA_HOME", data_.path()};
    std::vector<char*> argvStore_;
    int argc_ = 0;
    MyApp* app_ = nullptr;
    bool started_ = false;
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

}  // namespace
