// The real program against a whole local stack (update server, disc
// database, a simulated board, drives), driven through its window the way
// a user drives it. Each test runs in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "e2e/AppDriver.h"
#include "e2e/DemoStack.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using korvid_test::AppDriver;
using korvid_test::DemoStack;
using korvid_test::EnvGuard;
using korvid_test::PathExists;
using korvid_test::ReadFileBytes;
using korvid_test::StackOptions;

// Generous: the machine running the tests may be busy with other tests.
constexpr int kLongWaitMs = 60000;

const char kDbOnlyDiscName[] = "Starfall Pursuit (demo)";
const char kDriveOffer[] = "One or more Korvid drives can be updated.";
const char kManagerAvailable[] = "Korvid Manager update is available.";
const char kErrorsTitle[] = "errors have occurred since they were last cleared";

std::vector<pid_t> ProcessesRunning(const std::string& program) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        char exe[4096];
        std::string link = "/proc/" + std::to_string(pid) + "/exe";
        ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
        if (n > 0 && std::string(exe, static_cast<size_t>(n)) == program) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

std::string CommandLineOf(pid_t pid) {
    std::string line = ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : line) {
        if (c == '\0') c = '\n';
    }
    return line;
}

// Waits for the report of the restarted manager (tests/e2e/restarted) to
// end with its "done" line.
std::string WaitForReport(const std::string& path) {
    for (int i = 0; i < 2400; ++i) {
        std::string report = PathExists(path) ? ReadFileBytes(path) : std::string();
        if (report.find("done: ") != std::string::npos) return report;
        usleep(50000);
    }
    return PathExists(path) ? ReadFileBytes(path) : std::string();
}

// The manager that the relaunch program started from the install; stopped
// again, as the test only needs to see it start.
std::vector<pid_t> WaitForRestart(const std::string& program, std::string* commandLine) {
    std::vector<pid_t> restarted;
    for (int i = 0; i < 600 && restarted.empty(); ++i) {
        usleep(50000);
        restarted = ProcessesRunning(program);
    }
    if (!restarted.empty()) *commandLine = CommandLineOf(restarted[0]);
    for (pid_t pid : restarted) kill(pid, SIGTERM);
    return restarted;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& t : texts) all += t + " | ";
    return all;
}

// Everything shown, with the error drawer opened first so that its
// messages are part of it: for the failure messages.
std::string Everything(AppDriver& app) {
    if (app.PressPictureBeside(kErrorsTitle)) app.RunFor(200);
    return Joined(app.ShownTexts());
}

TEST(EndToEnd, NamesDiscsShowsBoardsAndUpdatesAnOldDrive) {
    DemoStack stack(StackOptions{});
    AppDriver app;
    ASSERT_TRUE(app.Start({}));

    EXPECT_TRUE(app.RunUntil([&] { return app.Shows(kDbOnlyDiscName); }, kLongWaitMs))
        << "disc table: " << Joined(app.ShownTexts());

    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(DemoStack::kBoardAddress); }, kLongWaitMs))
        << "sidebar: " << Everything(app);
    ASSERT_TRUE(app.Press(DemoStack::kBoardAddress));
    EXPECT_TRUE(app.RunUntil([&] { return app.Shows("Seeking to frame 1200"); }, kLongWaitMs))
        << "board log: " << Joined(app.ShownTexts());

    // The launcher archive comes by itself, with its manifest.
    EXPECT_TRUE(app.RunUntil([&] { return PathExists(stack.CacheFile("manifest.json.txt")); }, kLongWaitMs));
    EXPECT_TRUE(PathExists(stack.CacheFile("korvid_launcher.zip")));

    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kDriveOffer) && app.IsEnabled("Update all"); }, kLongWaitMs))
        << "drawer: " << Joined(app.ShownTexts());
    ASSERT_TRUE(app.Press("Update all"));
    ASSERT_TRUE(app.RunUntil([&] { return PathExists(stack.OldDrive() + "/korvid/launcher.txt"); }, kLongWaitMs));
    EXPECT_TRUE(app.RunUntil([&] { return !app.Shows(kDriveOffer); }, kLongWaitMs))
        << "the offer stays: " << Joined(app.ShownTexts());
    EXPECT_NE(ReadFileBytes(stack.DriveManifest(stack.OldDrive())).find("\"major\": 2"), std::string::npos)
        << ReadFileBytes(stack.DriveManifest(stack.OldDrive()));
    EXPECT_FALSE(PathExists(stack.CurrentDrive() + "/korvid/launcher.txt")) << "an up-to-date drive was written";
}

TEST(EndToEnd, ManagerUpdateReplacesTheUserInstallAndStartsIt) {
    DemoStack stack(StackOptions{true});
    const std::string install = stack.MakeUserInstall();
    const std::string program = install + "/korvid-manager";
    AppDriver app;
    ASSERT_TRUE(app.Start({"-d"}));
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kManagerAvailable) && app.IsEnabled("Update all"); }, kLongWaitMs))
        << "drawer: " << Joined(app.ShownTexts());
    // The running program counts as the one installed there.
    ASSERT_EQ(chdir(install.c_str()), 0);

    ASSERT_TRUE(app.Press("Update all"));
    ASSERT_TRUE(app.RunUntil([&] { return !app.WindowOpen(); }, kLongWaitMs))
        << "the window stays open: " << Joined(app.ShownTexts());
    struct stat st {};
    ASSERT_EQ(stat(stack.CacheFile("update_manager/manager_vistaster.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "the relaunch program lost its executable bit";
    EXPECT_FALSE(st.st_mode & (S_ISUID | S_ISGID));

    app.Exit();
    std::string commandLine;
    ASSERT_EQ(WaitForRestart(program, &commandLine).size(), 1u) << "the updated manager was not started again";
    EXPECT_EQ(commandLine, program + "\n-d\n");
    EXPECT_EQ(ReadFileBytes(program), ReadFileBytes(KORVID_MANAGER_NEXT)) << "the install was not replaced";
}

TEST(EndToEnd, ForgedEnvelopeFallsBackToTheCachedOne) {
    DemoStack stack(StackOptions{true});
    stack.CacheGoodEnvelope();
    stack.TamperEnvelope();
    const std::string cached = ReadFileBytes(stack.CacheFile("control.json.pk3"));
    AppDriver app;
    ASSERT_TRUE(app.Start({}));
    const char title[] = "errors have occurred since they were last cleared";
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(title); }, kLongWaitMs)) << Joined(app.ShownTexts());
    ASSERT_TRUE(app.PressPictureBeside(title));
    EXPECT_TRUE(app.RunUntil([&] { return app.Shows("Downloaded file was corrupt"); }, kLongWaitMs))
        << Joined(app.ShownTexts());
    // The releases still come from the cached copy, which stays as it was.
    EXPECT_TRUE(app.RunUntil([&] { return app.Shows(kManagerAvailable); }, kLongWaitMs)) << Joined(app.ShownTexts());
    EXPECT_EQ(ReadFileBytes(stack.CacheFile("control.json.pk3")), cached);
}

TEST(EndToEnd, DownloadCutByTheServerFailsAndARetrySucceeds) {
    DemoStack stack(StackOptions{true});
    stack.CutNextDownload("korvid_manager.zip");
    const std::string install = stack.MakeUserInstall();
    AppDriver app;
    ASSERT_TRUE(app.Start({}));
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kManagerAvailable) && app.IsEnabled("Update all"); }, kLongWaitMs))
        << Joined(app.ShownTexts());
    ASSERT_TRUE(app.Press("Update all"));
    const char title[] = "errors have occurred since they were last cleared";
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(title); }, kLongWaitMs)) << Joined(app.ShownTexts());
    // The failed download is dropped and the update is offered again.
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kManagerAvailable) && app.IsEnabled("Update all"); }, kLongWaitMs))
        << Joined(app.ShownTexts());
    ASSERT_EQ(chdir(install.c_str()), 0);
    ASSERT_TRUE(app.Press("Update all"));
    EXPECT_TRUE(app.RunUntil([&] { return !app.WindowOpen(); }, kLongWaitMs)) << Joined(app.ShownTexts());
    EXPECT_EQ(ReadFileBytes(stack.CacheFile("update_manager/korvid-manager")), ReadFileBytes(KORVID_MANAGER_NEXT));
    app.Exit();
    std::string commandLine;
    EXPECT_EQ(WaitForRestart(install + "/korvid-manager", &commandLine).size(), 1u);
}

// The demo's flow: "Update all" updates the manager, whose window closes;
// the new manager starts from the install, offers the old drive, and its
// "Update all" updates it. The restarted manager is driven through its own
// window by the program the update carries (tests/e2e/restarted).
TEST(EndToEnd, DemoFlowUpdatesTheManagerThenTheRestartedOneUpdatesTheOldDrive) {
    StackOptions options;
    options.offerManager = true;
    options.managerProgram = KORVID_RESTARTED_MANAGER;
    DemoStack stack(options);
    const std::string install = stack.MakeUserInstall();
    const std::string program = install + "/korvid-manager";
    const std::string reportPath = stack.CacheFile("../restarted-report.txt");
    EnvGuard report("KORVID_E2E_REPORT", reportPath);
    EnvGuard oldDrive("KORVID_E2E_OLD_DRIVE", stack.OldDrive());

    AppDriver app;
    ASSERT_TRUE(app.Start({}));
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kManagerAvailable) && app.IsEnabled("Update all"); }, kLongWaitMs))
        << "first window: " << Everything(app);
    EXPECT_NE(app.Title().find("v" KORVID_TEST_VERSION), std::string::npos) << app.Title();
    ASSERT_EQ(chdir(install.c_str()), 0);
    ASSERT_TRUE(app.Press("Update all"));
    ASSERT_TRUE(app.RunUntil([&] { return !app.WindowOpen(); }, kLongWaitMs))
        << "the window stays open: " << Joined(app.ShownTexts());
    app.Exit();

    const std::string seen = WaitForReport(reportPath);
    for (pid_t pid : ProcessesRunning(program)) kill(pid, SIGTERM);
    EXPECT_NE(seen.find("title: Korvid Manager v" KORVID_TEST_NEXT_VERSION "\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(kManagerAvailable), std::string::npos) << "the new manager offers itself again:\n" << seen;
    EXPECT_EQ(seen.find(kErrorsTitle), std::string::npos) << seen;
    EXPECT_NE(seen.find("drive updated: yes\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("done: 0\n"), std::string::npos) << seen;
    EXPECT_NE(ReadFileBytes(stack.DriveManifest(stack.OldDrive())).find("\"major\": 2"), std::string::npos);
}

// A program installed where it cannot be replaced (the package's, under
// /usr) offers the drives only, updates them, and keeps its window.
TEST(EndToEnd, ProgramInstalledUnderUsrOffersNoManagerUpdate) {
    DemoStack stack(StackOptions{true});
    AppDriver app;
    ASSERT_TRUE(app.Start({}));
    // Where the package's program works (its shared data folder).
    ASSERT_EQ(chdir("/usr/share"), 0);
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kDriveOffer) && app.IsEnabled("Update all"); }, kLongWaitMs))
        << Everything(app);
    EXPECT_FALSE(app.Shows(kManagerAvailable)) << Joined(app.ShownTexts());
    ASSERT_TRUE(app.Press("Update all"));
    ASSERT_TRUE(app.RunUntil([&] { return PathExists(stack.OldDrive() + "/korvid/launcher.txt"); }, kLongWaitMs));
    app.RunFor(500);
    EXPECT_TRUE(app.WindowOpen());
    EXPECT_FALSE(PathExists(stack.CacheFile("korvid_manager.zip"))) << "the manager was downloaded";
}

// A second start of the manager by the same user brings the running one's
// window to the front and ends without a window of its own.
TEST(EndToEnd, SecondStartShowsTheRunningWindowAndEnds) {
    DemoStack stack(StackOptions{});
    AppDriver app;
    ASSERT_TRUE(app.Start({}));
    ASSERT_TRUE(app.RunUntil([&] { return app.Shows(kDbOnlyDiscName); }, kLongWaitMs)) << Everything(app);

    pid_t second = fork();
    if (second == 0) {
        execl(KORVID_BUILD_DIR "/korvid-manager", "korvid-manager", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(second, 0);
    int status = -1;
    const bool ended = app.RunUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, kLongWaitMs);
    if (!ended) {
        kill(second, SIGTERM);
        waitpid(second, &status, 0);
    }
    EXPECT_TRUE(ended) << "a second manager runs";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(PathExists(stack.CacheFile("korvid-manager.show"))) << "the request was not taken";
    EXPECT_TRUE(app.WindowOpen());
    EXPECT_TRUE(app.Shows(kDbOnlyDiscName));
}

}  // namespace
