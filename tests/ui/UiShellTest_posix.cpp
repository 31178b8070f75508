// The desktop shell on Linux: the folder goes to xdg-open, found on PATH,
// as one argument. The Windows side is in UiShellTest_win.cpp.
#include "ui/ui_shell.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <memory>
#include <string>
#include <vector>

#include "WxTestEnvironment.h"
#include "support/EnvGuard.h"
#include "support/Matchers.h"
#include "support/TempDir.h"

namespace {

class UiShellTest : public ::testing::Test {
protected:
    void InstallOpener(int status) {
        const std::string script =
            dir_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + dir_.file("args") + "\"\nexit " +
                                           std::to_string(status) + "\n");
        ASSERT_TRUE(wxFileName(script).SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_EXECUTE));
        path_ = std::make_unique<korvid_test::EnvGuard>("PATH", dir_.file("bin"));
    }

    // Opens the folder and waits for the opener to run; a failure is waited
    // for when one is expected, otherwise a short while for one that should
    // not come.
    std::vector<std::string> Open(const std::string& folder, bool failureExpected) {
        std::vector<std::string> failures;
        ui_open_folder(std::wstring(folder.begin(), folder.end()),
                       [&](const std::string& message) { failures.push_back(message); });
        EXPECT_TRUE(korvid_test::PumpEventsUntil([&] { return korvid_test::PathExists(dir_.file("args")); }))
            << "the opener never ran";
        if (failureExpected) {
            korvid_test::PumpEventsUntil([&] { return !failures.empty(); });
        } else {
            korvid_test::PumpEventsUntil([&] { return !failures.empty(); }, 200);
        }
        return failures;
    }

    korvid_test::TempDir dir_;
    std::unique_ptr<korvid_test::EnvGuard> path_;
};

TEST_F(UiShellTest, TheFolderGoesToTheOpenerAsOneArgument) {
    InstallOpener(0);
    const std::string folder = dir_.mkdir("my drive/disc");
    EXPECT_TRUE(Open(folder, false).empty());
    EXPECT_EQ(korvid_test::ReadFileBytes(dir_.file("args")), folder + "|");
}

// xdg-open's status 3 says that no program for folders is installed: the
// message says so; any other failure is reported as it is.
TEST_F(UiShellTest, AnOpenerThatFailsIsReportedLater) {
    InstallOpener(3);
    const std::string folder = dir_.mkdir("disc");
    EXPECT_EQ(Open(folder, true),
              std::vector<std::string>{"Unable to open folder: " + folder + ": no file manager is installed"});
}

TEST_F(UiShellTest, AnOpenerThatFailsOtherwiseIsReportedPlainly) {
    InstallOpener(4);
    const std::string folder = dir_.mkdir("disc");
    EXPECT_EQ(Open(folder, true), std::vector<std::string>{"Unable to open folder: " + folder});
}

TEST_F(UiShellTest, AFolderThatIsNotThereIsReportedAtOnce) {
    const std::string missing = dir_.file("gone/disc");
    EXPECT_THROW_MSG(ui_open_folder(std::wstring(missing.begin(), missing.end()), nullptr),
                     "Unable to open folder: " + missing);
}

}  // namespace
