/*
 * Runs the updater tick by tick inside a harness and checks what it decides to download, extract,
 * put on drives or start at exit. A test first describes the published versions, fills the cache
 * folder and adds drives, then calls LoadCtrl(), since until then both packages report checking
 * and requests do nothing. After that it calls Think() by hand, or through ThinkUntil(), and reads
 * the outcome from statuses, state records, files on disk and the worker's error list. Two derived
 * fixtures add an archive big enough to be interrupted and a shell script that plays the relaunch
 * program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "support/Matchers.h"
#include "updater/Downloader.h"
#include "updater/UpdateDrawer.h"
#include "updater/UpdaterFixture.h"
#include "vek/base/vek_msgbox.h"

namespace korvid_test {
namespace {

// Where a section points when no download of it happens in the test.
const char kLauncherUrl[] = "http://127.0.0.1:9/files/launcher_v3.zip";

// The lambda takes an unsigned char because toupper is undefined for negative values other than
// EOF, which a plain char may hold.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Byte i is (i + seed) % 251, so seed 3 starts 3, 4, 5 and wraps to 0 at index 248. The period of
// 251 does not line up with power-of-two block sizes, so a lost, repeated or shifted block shows
// up in a comparison.
std::string Pattern(size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i + seed) % 251);
    return s;
}

class UpdaterTest : public ::testing::Test {
protected:
    // The archives are built in the body, when the harness and its folder already exist. Later
    // tests compare extracted files with these same patterns, so a changed size or seed here must
    // be changed there too.
    UpdaterTest() {
        launcherZip = ZipBytes(
            h.dir, {{"korvid/", ""}, {"korvid/launcher.bin", Pattern(20000)}, {"korvid/boot.cfg", "boot=1\n"}});
        managerZip = ZipBytes(h.dir, {{"manager_vistaster.exe", "#!/bin/sh\n"}, {"korvid-manager", Pattern(9000, 3)}});
    }

    // The cache folder holds the launcher the control file describes.
    void LauncherIsCurrent() {
        // The section, the cached archive and the cached manifest describe the same bytes and
        // version 3.0.1. The launcher then needs no download, and a test sees just the manager or
        // drive activity it is about.
        h.Describe(h.Launcher(), 3, 0, 1, launcherZip, kLauncherUrl);
        h.PlaceLocalLauncher("launcher_v3.zip", launcherZip, 3, 0, 1);
    }
    // The local server offers manager 1.0.26.
    std::string ManagerUpdateOffered() { return h.Offer(h.Manager(), 1, 0, 26, managerZip, "manager-1.0.26.zip"); }

    // Asks the updater afresh on each call, so it can be used as the condition of ThinkUntil().
    UpdateStatus Status(UpdatePackage p) { return h.updater->GetUpdateStatus(p); }

    // gtest builds a new fixture for each test, so records, drives and recorded URLs start over.
    // Tests that loop over rows and need a clean start inside one test create a second harness, t,
    // for each pass.
    UpdaterHarness h;
    std::string launcherZip;
    std::string managerZip;
};

TEST_F(UpdaterTest, BothPackagesAreCheckingBeforeTheControlFile) {
    h.Describe(h.Launcher(), 3, 0, 1, launcherZip, kLauncherUrl);
    h.ThinkTimes(5);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_CHECKING);
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_CHECKING);
    EXPECT_EQ(h.updater->GetUpdatesDescription(), std::list<std::string>{"Not available yet, I'm working on it."});
    EXPECT_FALSE(h.updater->IsDriveUpdateAvailable());
    // A request made before the control file is known is dropped quietly: it leaves no record,
    // asks for no URL and is not remembered as an error.
    h.updater->BeginInstallingAllUpdates();
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    EXPECT_TRUE(h.downloads.urls.empty());
    EXPECT_EQ(h.updater->GetUpdateInstallProgress(UPDATE_PACKAGE_MANAGER), 0.0);
}

TEST_F(UpdaterTest, LauncherDownloadsByItselfOnce) {
    std::string url = h.Offer(h.Launcher(), 3, 0, 1, launcherZip, "launcher_v3.zip");
    h.LoadCtrl();
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_AVAILABLE);
    // The launcher needs no request from the user: the first tick after loading starts its
    // download. The manager has no newer version here and stays unavailable.
    h.updater->Think();
    ASSERT_EQ(h.downloads.urls, std::vector<std::string>{url});
    EXPECT_EQ(h.downloads.agents, std::vector<std::string>{"KorvidManager"});
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_DOWNLOADING);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_UNAVAILABLE);

    // For the launcher, unavailable is the finished state: archive and manifest in the cache now
    // match the control file, so there is nothing left to offer.
    ASSERT_TRUE(h.ThinkUntil([&] { return Status(UPDATE_PACKAGE_LAUNCHER) == UPDATE_STATUS_UNAVAILABLE; }));
    EXPECT_EQ(ReadFileBytes(h.CachePath("launcher_v3.zip")), launcherZip);
    EXPECT_EQ(ReadFileBytes(h.CachePath("manifest.json.txt")), ManifestText(3, 0, 1));
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    EXPECT_TRUE(h.worker.errors.empty());
    // Fifty further ticks must not add a second URL, which shows that the finished download is
    // recognised from the cache.
    h.ThinkTimes(50);
    EXPECT_EQ(h.downloads.urls.size(), 1u);
}

TEST_F(UpdaterTest, FailedLauncherDownloadIsCleanedUpAndNotRetried) {
    h.Offer(h.Launcher(), 3, 0, 1, launcherZip, "launcher_v3.zip");
    // The served bytes and their length still fit the section; the digest alone is wrong. The
    // transfer therefore completes and the failure comes from the check after it.
    h.Launcher().sha512 = Sha512Hex("something else");
    h.LoadCtrl();
    ASSERT_TRUE(h.ThinkUntil([&] { return Status(UPDATE_PACKAGE_LAUNCHER) == UPDATE_STATUS_ERROR; }));
    EXPECT_EQ(h.worker.errors, std::list<std::string>{"SHA512 of downloaded file does not match expected SHA512"});
    // The error status belongs to the tick that failed. This next tick removes the record and the
    // file, which is why the checks below come after it.
    h.updater->Think();
    EXPECT_EQ(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    EXPECT_FALSE(PathExists(h.CachePath("launcher_v3.zip"))) << "a failed download leaves no file";
    EXPECT_FALSE(PathExists(h.CachePath("manifest.json.txt")));
    // The status returns to available although the launcher is not fetched again in this run, so
    // an available launcher does not by itself mean that a download will follow.
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_AVAILABLE);
    h.ThinkTimes(50);
    EXPECT_EQ(h.downloads.urls.size(), 1u) << "never twice in a run";
}

TEST_F(UpdaterTest, LauncherStatusByManifestAndArchiveDigest) {
    // Each row changes one thing from the "current" row. The published version is 3.0.1 and the
    // manifest says 3.0.manifestBuild, so build 0 is older and build 1 is equal.
    struct Row {
        const char* name;
        bool manifest;
        uint32_t manifestBuild;
        const char* archive;  // "same", "other", "none"
        bool upperCaseDigest;
        UpdateStatus status;
    } rows[] = {
        {"no manifest", false, 1, "same", false, UPDATE_STATUS_AVAILABLE},
        {"older manifest", true, 0, "same", false, UPDATE_STATUS_AVAILABLE},
        {"current", true, 1, "same", false, UPDATE_STATUS_UNAVAILABLE},
        {"digest written in upper case", true, 1, "same", true, UPDATE_STATUS_UNAVAILABLE},
        {"archive differs, manifest matches", true, 1, "other", false, UPDATE_STATUS_AVAILABLE},
        {"archive missing, manifest matches", true, 1, "none", false, UPDATE_STATUS_AVAILABLE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A harness per row gives each one an empty cache folder; otherwise the archive or
        // manifest of an earlier row would still be there for the "none" and "no manifest" rows.
        UpdaterHarness t;
        t.Describe(t.Launcher(), 3, 0, 1, launcherZip, kLauncherUrl);
        // The digest is compared without regard to letter case, so hex digits in upper case must
        // not make a matching archive look different.
        if (r.upperCaseDigest) t.Launcher().sha512 = Upper(t.Launcher().sha512);
        if (r.manifest) t.dir.write("cache/manifest.json.txt", ManifestText(3, 0, r.manifestBuild));
        if (std::string(r.archive) == "same") t.dir.write("cache/launcher_v3.zip", launcherZip);
        // One extra byte changes the digest while the manifest still says 3.0.1. A matching
        // manifest is thus not enough: the archive itself has to match as well.
        if (std::string(r.archive) == "other") t.dir.write("cache/launcher_v3.zip", launcherZip + "x");
        t.LoadCtrl();
        EXPECT_EQ(t.updater->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER), r.status);
    }
}

TEST_F(UpdaterTest, UnreadableLauncherManifestIsMendedByDownloadingAgain) {
    h.Offer(h.Launcher(), 3, 0, 1, launcherZip, "launcher_v3.zip");
    // Broken JSON counts as having no usable version, not as a failure. The launcher becomes
    // available, the ordinary download overwrites the manifest, and the error list stays empty.
    h.dir.write("cache/manifest.json.txt", "{ broken");
    h.LoadCtrl();
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_AVAILABLE);
    ASSERT_TRUE(h.ThinkUntil([&] { return Status(UPDATE_PACKAGE_LAUNCHER) == UPDATE_STATUS_UNAVAILABLE; }));
    EXPECT_EQ(ReadFileBytes(h.CachePath("manifest.json.txt")), ManifestText(3, 0, 1));
    EXPECT_TRUE(h.worker.errors.empty());
}

TEST_F(UpdaterTest, LauncherFileThatCannotBeCreatedIsReportedOnce) {
    h.Describe(h.Launcher(), 3, 0, 1, launcherZip, kLauncherUrl);
    // With the folder missing, creating the target file fails before a download is begun, so the
    // URL list stays empty. Think() catches the exception and logs it with its own prefix; the
    // start is not tried again, so twenty ticks leave one message.
    h.files.cacheDir = Wide(h.dir.file("no-such-folder"));
    h.LoadCtrl();
    h.ThinkTimes(20);
    EXPECT_EQ(h.worker.errors, std::list<std::string>{"Error during Think() : Unable to create file: " +
                                                      h.dir.file("no-such-folder/launcher_v3.zip")});
    EXPECT_TRUE(h.downloads.urls.empty());
}

TEST_F(UpdaterTest, UpdateWithAManagerUpdateDownloadsOnlyTheManager) {
    LauncherIsCurrent();
    std::string managerUrl = ManagerUpdateOffered();
    // The drive holds 3.0.0 against the published 3.0.1, so it is due for an update at the same
    // time as the manager.
    std::wstring drive = h.AddDrive("old", 3, 0, 0);
    h.LoadCtrl();
    h.updater->Think();
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE);
    EXPECT_EQ(h.updater->GetUpdatesDescription(),
              (std::list<std::string>{"Korvid Manager is at v1.0.25 and can be updated to v1.0.26",
                                      "The Korvid drive at " + h.dir.file("drives/old/") + " can be updated."}));
    EXPECT_TRUE(h.updater->IsDriveUpdateAvailable());

    // With a manager update on offer, the request fetches the manager alone. The drives are still
    // listed in the description but get no install record until a later request.
    h.updater->BeginInstallingAllUpdates();
    EXPECT_EQ(h.downloads.urls, std::vector<std::string>{managerUrl});
    EXPECT_EQ(h.state->FindInstall(drive), nullptr) << "drives wait for the new manager";
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_DOWNLOADING);
    h.updater->BeginInstallingAllUpdates();
    EXPECT_EQ(h.downloads.urls.size(), 1u) << "nothing starts while a download is recorded";

    // The tick that removes the download record also creates the install record. That is why the
    // install can be looked up directly after this wait, without another tick.
    ASSERT_TRUE(h.ThinkUntil([&] { return h.state->FindDownload(UPDATE_PACKAGE_MANAGER) == nullptr; }));
    // The empty key stands for the manager's own install; a drive's install is keyed by its path.
    InstallState* install = h.state->FindInstall(L"");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->archivePath, Wide(h.CachePath("manager-1.0.26.zip")));
    EXPECT_EQ(install->targetFolder, Wide(h.cache + "/update_manager"));
    // The verified download became the install, which extracts on its own
    // thread while the ticks go on.
    ASSERT_TRUE(h.ThinkUntil([&] { return Status(UPDATE_PACKAGE_MANAGER) != UPDATE_STATUS_INSTALLING; }));
    // Downloaded means extracted into update_manager and waiting: the record stays until the
    // program exits, so further ticks change nothing.
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_DOWNLOADED);
    EXPECT_EQ(ReadFileBytes(h.CachePath("update_manager/korvid-manager")), Pattern(9000, 3));
    EXPECT_TRUE(PathExists(h.CachePath("update_manager/manager_vistaster.exe")));
    h.ThinkTimes(10);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_DOWNLOADED) << "the install waits for the exit";
    EXPECT_FALSE(PathExists(h.dir.file("drives/old/korvid/launcher.bin")));
    EXPECT_TRUE(h.worker.errors.empty());
}

// A program the relaunch program could not replace (a package's, or one in
// a folder the user cannot write) is not offered its own update at all: the
// window would close for an update that never happens. The drives are
// offered and updated instead.
TEST_F(UpdaterTest, ProgramThatCannotBeReplacedIsOfferedOnlyTheDrives) {
    LauncherIsCurrent();
    ManagerUpdateOffered();
    std::wstring drive = h.AddDrive("old", 3, 0, 0);
    // The offered version is the same 1.0.26 as in the test above. This one answer from the
    // platform is what turns the manager from available to unavailable.
    h.platform.replaceable = false;
    h.LoadCtrl();
    h.updater->Think();
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_EQ(h.updater->GetUpdatesDescription(),
              (std::list<std::string>{"The Korvid drive at " + h.dir.file("drives/old/") + " can be updated."}));
    ASSERT_FALSE(h.platform.asked.empty());
    EXPECT_EQ(h.platform.asked.back(), h.files.currentDir) << "the folder the relaunch program would be given";

    h.updater->BeginInstallingAllUpdates();
    EXPECT_TRUE(h.downloads.urls.empty()) << "the manager was downloaded";
    // With no manager update to go first, the same request reaches the drives at once. They are
    // filled from the launcher archive already in the cache, so no URL is asked for.
    ASSERT_NE(h.state->FindInstall(drive), nullptr);
    ASSERT_TRUE(h.ThinkUntil([&] { return h.state->FindInstall(drive) == nullptr; }));
    EXPECT_TRUE(PathExists(h.dir.file("drives/old/korvid/launcher.bin")));
    EXPECT_EQ(h.state->FindInstall(L""), nullptr);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_TRUE(h.worker.errors.empty());
}

TEST_F(UpdaterTest, ProgressFollowsTheManagerWhileBothDownload) {
    // Scripted transfers are used here so that the download is still under way after a few ticks
    // and its progress can be read in between.
    h.OfferScripted(h.Launcher(), 3, 0, 1, Pattern(100000), "launcher_v3.zip");
    h.OfferScripted(h.Manager(), 1, 0, 26, Pattern(200000, 1), "manager-1.0.26.zip");
    h.LoadCtrl();
    h.updater->Think();  // the launcher starts by itself
    h.updater->Think();
    h.updater->Think();
    ASSERT_NE(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    double launcherOnly = h.updater->GetUpdateInstallProgress(UPDATE_PACKAGE_LAUNCHER);
    EXPECT_EQ(launcherOnly, h.util->GetProgress(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER)));
    EXPECT_GT(launcherOnly, 0.0);

    // The button is not offered while the launcher downloads, but the
    // request itself does nothing either.
    h.updater->BeginInstallingAllUpdates();
    EXPECT_EQ(h.state->FindDownload(UPDATE_PACKAGE_MANAGER), nullptr);

    // Both at once, as when the manager download began first.
    h.state->DeleteDownload(UPDATE_PACKAGE_LAUNCHER);
    h.updater->BeginInstallingAllUpdates();
    DownloadState launcher;
    launcher.filePath = Wide(h.CachePath("launcher_v3.zip"));
    launcher.file = h.files.Create(launcher.filePath);
    // The view members are plain pointers to the objects held by file and downloader, so they are
    // valid just as long as a holder keeps those objects alive. The downloader writes through the
    // file view, which has to be set before it is constructed.
    launcher.fileView = launcher.file.get();
    DownloadScript script;
    script.body = Pattern(100000);
    launcher.downloader = std::make_shared<ScriptedDownloader>(launcher.fileView, script);
    launcher.downloaderView = launcher.downloader.get();
    h.state->InsertDownload(UPDATE_PACKAGE_LAUNCHER, launcher);
    for (int i = 0; i < 5; ++i) h.updater->Think();
    DownloadState* manager = h.state->FindDownload(UPDATE_PACKAGE_MANAGER);
    ASSERT_NE(manager, nullptr);
    double managerProgress = h.util->GetProgress(manager);
    // The two values have to differ, or the checks below could not tell whose progress is
    // reported. With both under way, a query for either package returns the manager's.
    EXPECT_NE(managerProgress, h.util->GetProgress(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER)));
    EXPECT_EQ(h.updater->GetUpdateInstallProgress(UPDATE_PACKAGE_LAUNCHER), managerProgress);
    EXPECT_EQ(h.updater->GetUpdateInstallProgress(UPDATE_PACKAGE_MANAGER), managerProgress);
}

// Failures show "error" for the tick in which they happen; the next tick
// removes the record and its file, and the manager is offered again.
TEST_F(UpdaterTest, FailedManagerDownloadsAreCleanedUpOnTheNextTick) {
    const std::string n = std::to_string(managerZip.size());
    // The message gives the length found, then the length expected. For an archive of 500 bytes
    // the first row reads 499 and 500. The second reads 0 and 500, because a response without a
    // length header is reported as 0, whatever size its body has.
    struct Row {
        const char* name;
        std::string message;
    } rows[] = {
        {"one byte short", "Length of the downloaded file (" + std::to_string(managerZip.size() - 1) +
                               ") does not match expected length (" + n + ")"},
        {"no Content-Length", "Length of the downloaded file (0) does not match expected length (" + n + ")"},
        {"stalled", "Download stalled: the server stopped sending"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdaterHarness t;
        t.Describe(t.Launcher(), 3, 0, 1, launcherZip, kLauncherUrl);
        t.PlaceLocalLauncher("launcher_v3.zip", launcherZip, 3, 0, 1);
        std::string name = r.name;
        if (name == "one byte short") {
            // Offer() describes the shortened body, so the section's length is raised by one again
            // afterwards. Setting it before the call would have no effect, as Offer() fills in the
            // section.
            t.Offer(t.Manager(), 1, 0, 26, managerZip.substr(0, managerZip.size() - 1), "manager-1.0.26.zip");
            t.Manager().length = static_cast<int64_t>(managerZip.size());
        } else if (name == "no Content-Length") {
            // The real server ends this body by closing, without a length.
            t.Describe(t.Manager(), 1, 0, 26, managerZip, t.Server().Url("/unsized/" + n));
        } else {
            // A real stall takes a minute; the scripted one fails as the
            // Downloader does when its stall limit passes.
            t.OfferScripted(t.Manager(), 1, 0, 26, managerZip, "manager-1.0.26.zip");
            // Scripts are found by the section's URL, so this entry is edited after
            // OfferScripted() has set that URL and before the request below starts the download.
            DownloadScript& script = t.downloads.scripts[t.Manager().url];
            script.silent = true;
            // The failure comes some steps into the transfer, so the download is under way, with
            // nothing received, before it turns into an error.
            script.failAtStep = 30;
            script.failMessage = Downloader::kStalled;
        }
        t.LoadCtrl();
        // The launcher in the cache is current, so no other download is recorded that would make
        // this request do nothing.
        t.updater->BeginInstallingAllUpdates();
        ASSERT_TRUE(
            t.ThinkUntil([&] { return t.updater->GetUpdateStatus(UPDATE_PACKAGE_MANAGER) == UPDATE_STATUS_ERROR; }));
        EXPECT_EQ(t.worker.errors, std::list<std::string>{r.message});
        t.updater->Think();
        EXPECT_EQ(t.state->FindDownload(UPDATE_PACKAGE_MANAGER), nullptr);
        EXPECT_FALSE(PathExists(t.CachePath("manager-1.0.26.zip")));
        EXPECT_EQ(t.updater->GetUpdateStatus(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE);
        EXPECT_FALSE(t.state->AnyDownloadOrInstallIsActive()) << "Update all is offered again";
    }
}

TEST_F(UpdaterTest, ManagerArchiveThatFailsToExtractIsDropped) {
    LauncherIsCurrent();
    // Offer() describes exactly these 25 bytes, so length and digest match and the download is
    // verified. The fault first shows when the install opens the file as an archive.
    std::string notAZip = "this is not a zip archive";
    h.Offer(h.Manager(), 1, 0, 26, notAZip, "manager-1.0.26.zip");
    h.LoadCtrl();
    h.updater->BeginInstallingAllUpdates();
    ASSERT_TRUE(h.ThinkUntil([&] { return Status(UPDATE_PACKAGE_MANAGER) == UPDATE_STATUS_ERROR; }));
    EXPECT_EQ(h.worker.errors,
              std::list<std::string>{"Opening zip file failed : " + h.CachePath("manager-1.0.26.zip")});
    // A failed install is treated like a failed download: the error lasts until the next tick,
    // which drops the record and lets the manager be offered again.
    h.updater->Think();
    EXPECT_EQ(h.state->FindInstall(L""), nullptr);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE);
}

// "Cancel" stops the manager's download under way: the record and its
// partial file go, the manager is offered again and can be started anew;
// the launcher archive's own download goes on.
TEST_F(UpdaterTest, CancelStopsTheManagerDownloadAndOffersItAgain) {
    h.OfferScripted(h.Launcher(), 3, 0, 1, Pattern(100000), "launcher_v3.zip");
    h.OfferScripted(h.Manager(), 1, 0, 26, Pattern(200000, 1), "manager-1.0.26.zip");
    h.LoadCtrl();
    h.updater->Think();  // the launcher starts by itself
    // The launcher's record would block the manager request, so it is taken out first.
    h.state->DeleteDownload(UPDATE_PACKAGE_LAUNCHER);
    h.updater->BeginInstallingAllUpdates();
    h.ThinkTimes(5);
    ASSERT_NE(h.state->FindDownload(UPDATE_PACKAGE_MANAGER), nullptr);
    EXPECT_TRUE(PathExists(h.CachePath("manager-1.0.26.zip")));
    EXPECT_GT(h.updater->GetUpdateInstallProgress(UPDATE_PACKAGE_MANAGER), 0.0);

    // Cancelling takes effect before the call returns: the record and the partial file are checked
    // without a tick in between.
    h.updater->CancelInstalls();
    EXPECT_EQ(h.state->FindDownload(UPDATE_PACKAGE_MANAGER), nullptr);
    EXPECT_FALSE(PathExists(h.CachePath("manager-1.0.26.zip")));
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE);
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    // The manager is available again, yet ticks alone must not start it. It waits for a request,
    // unlike the launcher, which starts by itself.
    h.ThinkTimes(5);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE) << "nothing starts again by itself";

    // The body is pattern bytes and not a zip archive, so the test follows the download record to
    // its end and says nothing about the install that would come next.
    h.updater->BeginInstallingAllUpdates();
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_DOWNLOADING);
    // The new download runs to its end.
    EXPECT_TRUE(h.ThinkUntil([&] { return h.state->FindDownload(UPDATE_PACKAGE_MANAGER) == nullptr; }));
}

TEST_F(UpdaterTest, CancelLeavesTheLauncherDownloadAndDropsWaitingDriveInstalls) {
    LauncherIsCurrent();
    std::wstring old = h.AddDrive("old", 3, 0, 0);
    h.LoadCtrl();
    h.updater->Think();
    h.updater->BeginInstallingAllUpdates();
    ASSERT_NE(h.state->FindInstall(old), nullptr);
    // The launcher download is added after the drive install has been recorded, since the request
    // above would have done nothing with a download already under way.
    DownloadState launcher;
    // The separate file name keeps this download away from launcher_v3.zip, the archive the drive
    // installs read and whose survival is checked below.
    launcher.filePath = Wide(h.CachePath("other_launcher.zip"));
    launcher.file = h.files.Create(launcher.filePath);
    launcher.fileView = launcher.file.get();
    DownloadScript script;
    script.body = Pattern(100000);
    launcher.downloader = std::make_shared<ScriptedDownloader>(launcher.fileView, script);
    launcher.downloaderView = launcher.downloader.get();
    h.state->InsertDownload(UPDATE_PACKAGE_LAUNCHER, launcher);

    h.updater->CancelInstalls();
    EXPECT_EQ(h.state->FindInstall(old), nullptr);
    EXPECT_NE(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    EXPECT_TRUE(PathExists(h.CachePath("launcher_v3.zip"))) << "the drives' shared archive stays";
    EXPECT_FALSE(PathExists(h.dir.file("drives/old/korvid/launcher.bin")));
    // A cancelled install must not be reported to the window as an updated drive.
    EXPECT_TRUE(h.updater->TakeUpdatedDrives().empty());
}

TEST_F(UpdaterTest, UpdateAllPutsTheLauncherOnEveryDriveThatNeedsIt) {
    LauncherIsCurrent();
    // The a-, b- and c- prefixes keep the drives in the same order when sorted by path, which is
    // the order the expected lists below are written in.
    std::wstring old = h.AddDrive("a-old", 3, 0, 0);
    // A drive added with -1 in place of a version is due for the launcher just like one with an
    // older version.
    std::wstring bare = h.AddDrive("b-bare", -1);
    std::wstring current = h.AddDrive("c-current", 3, 0, 1);
    h.LoadCtrl();
    h.updater->Think();
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_TRUE(h.updater->IsDriveUpdateAvailable());
    EXPECT_EQ(h.updater->GetUpdatesDescription(),
              (std::list<std::string>{"The Korvid drive at " + h.dir.file("drives/a-old/") + " can be updated.",
                                      "The Korvid drive at " + h.dir.file("drives/b-bare/") + " can be updated."}));

    h.updater->BeginInstallingAllUpdates();
    EXPECT_TRUE(h.downloads.urls.empty());
    ASSERT_NE(h.state->FindInstall(old), nullptr);
    ASSERT_NE(h.state->FindInstall(bare), nullptr);
    EXPECT_EQ(h.state->FindInstall(current), nullptr);
    // The drives share one cached archive; the records differ in their target folder. The archive
    // must therefore outlive each single install.
    EXPECT_EQ(h.state->FindInstall(old)->archivePath, Wide(h.CachePath("launcher_v3.zip")));
    EXPECT_EQ(h.state->FindInstall(old)->targetFolder, old);

    // Each drive in turn: extraction and manifest on a background job, then
    // the rescan request.
    ASSERT_TRUE(h.ThinkUntil([&] { return !h.state->AnyDownloadOrInstallIsActive(); }));
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/a-old/korvid/launcher.bin")), Pattern(20000));
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/b-bare/korvid/boot.cfg")), "boot=1\n");
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/a-old/korvid/manifest.json.txt")), ManifestText(3, 0, 1));
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/b-bare/korvid/manifest.json.txt")), ManifestText(3, 0, 1));
    EXPECT_FALSE(PathExists(h.dir.file("drives/c-current/korvid/launcher.bin")));
    // One rescan is asked for per updated drive, in the order they were done, and none for the
    // drive that was already current.
    EXPECT_EQ(h.worker.refreshed, (std::vector<std::wstring>{old, bare}));
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    EXPECT_TRUE(h.worker.errors.empty());
    // The window is told once which drives were updated.
    EXPECT_EQ(h.updater->TakeUpdatedDrives(), (std::list<std::wstring>{old, bare}));
    EXPECT_TRUE(h.updater->TakeUpdatedDrives().empty());

    // The worker's rescan gives the drives their new manifests; the cached
    // list was dropped, so the drawer sees that at once.
    h.worker.drives[old].manifest = h.manifests->CreateManifestFromJson(ManifestText(3, 0, 1));
    h.worker.drives[bare].manifest = h.manifests->CreateManifestFromJson(ManifestText(3, 0, 1));
    EXPECT_FALSE(h.updater->IsDriveUpdateAvailable());
}

TEST_F(UpdaterTest, DriveUpdateFailuresAreLoggedAndDropped) {
    LauncherIsCurrent();
    std::wstring old = h.AddDrive("old", 3, 0, 0);
    h.LoadCtrl();
    h.updater->Think();
    h.updater->BeginInstallingAllUpdates();
    ASSERT_NE(h.state->FindInstall(old), nullptr);
    // The drive's korvid folder became a file: the extraction fails.
    std::string korvid = h.dir.file("drives/old/korvid");
    // The folder is swapped for a file after the install is recorded and before the next tick. The
    // update is thus accepted while the drive looks normal and fails during extraction.
    ASSERT_EQ(RunCommand({"/bin/rm", "-r", korvid}).exit_code, 0u);
    h.dir.write("drives/old/korvid", "in the way");
    // The condition uses the record without a null check. This works because a failed record stays
    // for the rest of its tick and is removed by the following one, as checked below.
    ASSERT_TRUE(h.ThinkUntil([&] { return h.state->FindInstall(old)->state != INSTALL_PENDING; }));
    EXPECT_EQ(h.state->FindInstall(old)->state, INSTALL_FAILED);
    EXPECT_EQ(h.worker.errors, std::list<std::string>{"MkDir failed"});
    h.updater->Think();
    EXPECT_EQ(h.state->FindInstall(old), nullptr);
    // A failed drive asks for no rescan, since nothing on it has changed.
    EXPECT_TRUE(h.worker.refreshed.empty());
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/old/korvid")), "in the way");
}

// The manifest is written last, by the install itself: when it cannot be
// written, the new files go again and the drive keeps its old ones, so it
// is offered the update again rather than claiming a version it lacks.
TEST_F(UpdaterTest, DriveWhoseManifestCannotBeWrittenKeepsItsOldFiles) {
    LauncherIsCurrent();
    std::wstring old = h.AddDrive("old", 3, 0, 0);
    h.dir.write("drives/old/korvid/boot.cfg", "old boot");
    ASSERT_EQ(RunCommand({"/bin/rm", h.dir.file("drives/old/korvid/manifest.json.txt")}).exit_code, 0u);
    // Writing a file below manifest.json.txt makes that name a folder. Creating the manifest then
    // fails, while the archive's own files can still be extracted.
    h.dir.write("drives/old/korvid/manifest.json.txt/in-the-way", "a folder");
    h.LoadCtrl();
    h.updater->BeginInstallingAllUpdates();
    ASSERT_NE(h.state->FindInstall(old), nullptr);
    ASSERT_TRUE(h.ThinkUntil([&] { return !h.state->AnyDownloadOrInstallIsActive(); }));
    EXPECT_EQ(h.worker.errors, std::list<std::string>{"Unable to create manifest file"});
    // The archive holds its own boot.cfg with "boot=1", so finding the old text shows that the
    // replacement was undone. The drive had no launcher.bin before, so that one has to be gone.
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/old/korvid/boot.cfg")), "old boot");
    EXPECT_FALSE(PathExists(h.dir.file("drives/old/korvid/launcher.bin")));
    EXPECT_TRUE(h.worker.refreshed.empty());
}

TEST_F(UpdaterTest, ManagerBuildForThisPlatformAndChannel) {
    LauncherIsCurrent();
    // Build 40 is far above the running 25. If the wrong platform's section were read, the manager
    // would be offered and the first check would fail.
    h.ctrl.manager[QUALITY_STABLE][PLATFORM_WIN32].build = 40;
    // The dev section starts as a copy of the stable one, so apart from the channel just the build
    // number, 27, differs.
    h.ctrl.manager[QUALITY_DEV][PLATFORM_LINUX_X86] = h.Manager();
    h.ctrl.manager[QUALITY_DEV][PLATFORM_LINUX_X86].build = 27;
    h.LoadCtrl();
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_TRUE(h.updater->GetUpdatesDescription().empty());
    // The channel is changed without loading the control file again. Status and description follow
    // at once, so the setting has to be read on each query and not kept from load time.
    h.config.quality = QUALITY_DEV;
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE);
    EXPECT_EQ(h.updater->GetUpdatesDescription(),
              std::list<std::string>{"Korvid Manager is at v1.0.25 and can be updated to v1.0.27"});
}

TEST_F(UpdaterTest, ManagerFileThatCannotBeCreatedThrows) {
    LauncherIsCurrent();
    ManagerUpdateOffered();
    h.LoadCtrl();
    h.updater->Think();
    // The folder is changed after the first tick, when the launcher has already been judged from
    // the real cache. The manager's file then cannot be created, and here the exception reaches
    // the caller, where Think() would have logged it.
    h.files.cacheDir = Wide(h.dir.file("gone"));
    EXPECT_THROW_MSG(h.updater->BeginInstallingAllUpdates(),
                     "Unable to create file: " + h.dir.file("gone/manager-1.0.26.zip"));
    // The failed start must leave no record behind, or later requests would be blocked by a
    // download that never began.
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
}

TEST_F(UpdaterTest, ManagerStatusFromItsRecords) {
    LauncherIsCurrent();
    ManagerUpdateOffered();
    h.LoadCtrl();
    // A download record decides first, then an install record, and with neither the versions are
    // compared. Transferring next to an extracted install thus gives downloading, and with nothing
    // recorded 1.0.26 against 1.0.25 gives available.
    struct Row {
        const char* name;
        int download;  // -1: none
        int install;   // -1: none
        UpdateStatus status;
    } rows[] = {
        {"transferring", DOWNLOAD_TRANSFERRING, -1, UPDATE_STATUS_DOWNLOADING},
        {"transferred", DOWNLOAD_TRANSFERRED, -1, UPDATE_STATUS_DOWNLOADING},
        {"verified", DOWNLOAD_VERIFIED, -1, UPDATE_STATUS_DOWNLOADING},
        {"failed download", DOWNLOAD_FAILED, -1, UPDATE_STATUS_ERROR},
        {"download before install", DOWNLOAD_TRANSFERRING, INSTALL_EXTRACTED, UPDATE_STATUS_DOWNLOADING},
        {"to be extracted", -1, INSTALL_PENDING, UPDATE_STATUS_INSTALLING},
        {"extracted", -1, INSTALL_EXTRACTED, UPDATE_STATUS_DOWNLOADED},
        {"failed install", -1, INSTALL_FAILED, UPDATE_STATUS_ERROR},
        {"nothing recorded", -1, -1, UPDATE_STATUS_AVAILABLE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Deleting a missing key throws, so each record is looked up first. Clearing both keeps
        // one row's records from deciding the next row's status.
        if (h.state->FindDownload(UPDATE_PACKAGE_MANAGER)) h.state->DeleteDownload(UPDATE_PACKAGE_MANAGER);
        if (h.state->FindInstall(L"")) h.state->DeleteInstall(L"");
        // Using -1 for "no record" depends on the state constants being zero or above.
        if (r.download >= 0) {
            // The record has no file and no downloader. That is enough for reading the status, but
            // this test must not call Think() while it is stored.
            DownloadState d;
            d.state = r.download;
            h.state->InsertDownload(UPDATE_PACKAGE_MANAGER, d);
        }
        if (r.install >= 0) {
            InstallState i;
            i.state = r.install;
            h.state->InsertInstall(L"", i);
        }
        EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), r.status);
    }
}

// A control file without a Linux manager build, or a channel without a
// launcher archive, offers nothing to download.
TEST_F(UpdaterTest, SectionsTheControlFileDoesNotGiveOfferNothing) {
    // A default section stands for one the control file leaves out. The filled Windows section
    // below shows that another platform's build is not used in its place.
    h.Manager() = CtrlFileUpdateSection();
    h.Launcher() = CtrlFileUpdateSection();
    h.ctrl.manager[QUALITY_STABLE][PLATFORM_WIN32].build = 40;
    h.ctrl.manager[QUALITY_STABLE][PLATFORM_WIN32].url = "http://127.0.0.1:9/files/win.zip";
    // The drive's 2.0.0 would normally be out of date, but without a published launcher there is
    // nothing to compare it with or install on it.
    std::wstring drive = h.AddDrive("old", 2, 0, 0);
    (void)drive;
    h.LoadCtrl();
    h.ThinkTimes(5);
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_EQ(Status(UPDATE_PACKAGE_LAUNCHER), UPDATE_STATUS_UNAVAILABLE);
    EXPECT_TRUE(h.downloads.urls.empty());
    EXPECT_TRUE(h.updater->GetUpdatesDescription().empty());
    EXPECT_FALSE(h.updater->IsDriveUpdateAvailable());
    h.updater->BeginInstallingAllUpdates();
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    EXPECT_TRUE(h.worker.errors.empty());
}

TEST_F(UpdaterTest, UnknownDownloadStateThrows) {
    h.LoadCtrl();
    DownloadState odd;
    // The state is a plain number, so a value outside the known states can be stored. The status
    // query throws for it instead of reporting some default.
    odd.state = 9;
    h.state->InsertDownload(UPDATE_PACKAGE_MANAGER, odd);
    EXPECT_THROW_MSG(Status(UPDATE_PACKAGE_MANAGER), "Unknown download state");
}

// ---- the relaunch program at exit ----------------------------------------

// A launcher archive large enough that its test and extraction take many
// ticks: stored members, so that it is quick to make.
class LargeDriveUpdateTest : public UpdaterTest {
protected:
    LargeDriveUpdateTest() {
        std::vector<ZipMember> members = {{"korvid/", ""}};
        // Each part is 4 << 20 bytes, 4 MiB, so the four make up 16 MiB. A seed per part keeps
        // their contents different, so a mix-up between parts would show.
        for (int i = 0; i < 4; ++i) members.push_back({"korvid/part" + std::to_string(i), Pattern(4u << 20, i), false});
        members.push_back({"korvid/launcher.bin", Pattern(20000)});
        bigZip = ZipBytes(h.dir, members);
        h.Describe(h.Launcher(), 3, 0, 1, bigZip, kLauncherUrl);
        h.PlaceLocalLauncher("launcher_v3.zip", bigZip, 3, 0, 1);
        drive = h.AddDrive("old", 3, 0, 0);
        h.dir.write("drives/old/korvid/launcher.bin", "old launcher");
        // Taken once the drive has its old files and before the updater first runs, so it shows
        // the drive untouched. Files added to the drive after this line would make the later
        // comparisons fail.
        before = Snapshot();
        h.LoadCtrl();
        h.updater->Think();
    }

    // Maps each path on the drive to its contents, with "/" for a folder. Recording folders as
    // well means that a leftover empty staging folder makes two snapshots differ.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> files;
        for (auto& e : std::filesystem::recursive_directory_iterator(h.dir.file("drives/old"))) {
            // The drive's lock (DriveLock) stays on the drive once taken.
            if (e.path().filename().string().rfind(".korvid-lock", 0) == 0) continue;
            files[e.path().string()] = e.is_regular_file() ? ReadFileBytes(e.path().string()) : "/";
        }
        return files;
    }

    // The query names the manager, but with a drive install as the sole work recorded it returns
    // that drive's progress.
    double Progress() { return h.updater->GetUpdateInstallProgress(UPDATE_PACKAGE_MANAGER); }

    std::string bigZip;
    std::wstring drive;
    std::map<std::string, std::string> before;
};

// The window's tick starts the work and goes on answering: between ticks
// the install row's progress moves on by itself.
TEST_F(LargeDriveUpdateTest, TicksGoOnAnsweringWhileTheDriveIsUpdated) {
    auto drawer = UpdateDrawer::GetInstance(h.updater.get(), h.state.get(), &h.config);
    ASSERT_TRUE(h.updater->IsDriveUpdateAvailable());
    h.updater->BeginInstallingAllUpdates();
    std::vector<double> seen;
    bool rowShown = true;
    ASSERT_TRUE(TicksUntil(
        [&] {
            h.updater->Think();
            // The tick that ends the work is not sampled. With no record left the progress no
            // longer belongs to this install, and a drop to 0.0 would break the sorted check.
            if (!h.state->AnyDownloadOrInstallIsActive()) return;
            rowShown = rowShown && drawer->IsInstallActive();
            double p = Progress();
            // Repeated values are stored once, so readings of 0, 0.1, 0.1, 0.2 become 0, 0.1, 0.2.
            // The count below is therefore of distinct steps, and many ticks at one value cannot
            // satisfy it.
            if (seen.empty() || p != seen.back()) seen.push_back(p);
        },
        [&] { return !h.state->AnyDownloadOrInstallIsActive(); }));
    EXPECT_TRUE(rowShown);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "progress never goes back";
    size_t between = std::count_if(seen.begin(), seen.end(), [](double p) { return p > 0 && p < 1; });
    EXPECT_GE(between, 5u) << "ticks saw the extraction move on";
    // The drive is reserved once for the whole install and not again on each tick, and the
    // reservation ends with it.
    EXPECT_EQ(h.worker.reservations, 1);
    EXPECT_TRUE(h.worker.reserved.empty()) << "the drive is given back";
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/old/korvid/part3")), Pattern(4u << 20, 3));
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/old/korvid/manifest.json.txt")), ManifestText(3, 0, 1));
    EXPECT_EQ(h.worker.refreshed, std::vector<std::wstring>{drive});
    EXPECT_TRUE(h.worker.errors.empty());
}

// "Cancel" in the install row: the drive keeps its old files, no staging
// folder stays, nothing is logged, and the update is offered again.
TEST_F(LargeDriveUpdateTest, CancelDuringExtractionLeavesTheOldFilesAndOffersTheUpdateAgain) {
    auto drawer = UpdateDrawer::GetInstance(h.updater.get(), h.state.get(), &h.config);
    drawer->OnUpdateButtonClicked();
    ASSERT_TRUE(h.ThinkUntil([&] { return Progress() > 0; }));
    // Guards the meaning of the test: a cancel that came late could meet the step where files are
    // replaced, and the checks below would then cover a different case.
    ASSERT_LT(Progress(), 0.5) << "still testing and extracting";
    drawer->OnInstallCanceled();
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    // Compared without a tick in between, so the cancel itself has to stop the background work and
    // clear away its files before it returns.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(h.worker.reserved.empty());
    EXPECT_TRUE(h.worker.errors.empty());
    EXPECT_TRUE(h.worker.refreshed.empty());
    EXPECT_TRUE(drawer->IsVisible());
    EXPECT_TRUE(drawer->IsUpdateButtonEnabled());
    EXPECT_FALSE(drawer->IsInstallActive());
    EXPECT_EQ(drawer->GetText(), "One or more Korvid drives can be updated.");
    h.ThinkTimes(20);
    EXPECT_EQ(Snapshot(), before) << "nothing goes on after the cancel";

    // Pressed again, the update goes through.
    drawer->OnUpdateButtonClicked();
    ASSERT_TRUE(h.ThinkUntil([&] { return !h.state->AnyDownloadOrInstallIsActive(); }));
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/old/korvid/launcher.bin")), Pattern(20000));
}

// The worker is reading the drive: the install waits for it.
TEST_F(LargeDriveUpdateTest, DriveBeingScannedIsWaitedFor) {
    h.worker.busy.insert(drive);
    h.updater->BeginInstallingAllUpdates();
    h.ThinkTimes(20);
    // The record exists but no background job has been made for it, so the wait costs ticks and
    // leaves the drive's files alone.
    EXPECT_EQ(h.state->FindInstall(drive)->job, nullptr);
    EXPECT_EQ(Snapshot(), before);
    // No new request follows: the waiting record starts by itself once the worker has finished
    // with the drive.
    h.worker.busy.clear();
    ASSERT_TRUE(h.ThinkUntil([&] { return !h.state->AnyDownloadOrInstallIsActive(); }));
    EXPECT_EQ(ReadFileBytes(h.dir.file("drives/old/korvid/launcher.bin")), Pattern(20000));
}

// A drive pulled out during its update is no longer listed by the worker;
// its record still ends, and the drive is given back.
TEST_F(UpdaterTest, DrivePulledOutDuringItsUpdateDoesNotHoldUpdatesBack) {
    LauncherIsCurrent();
    std::wstring old = h.AddDrive("old", 3, 0, 0);
    h.LoadCtrl();
    h.updater->Think();
    h.updater->BeginInstallingAllUpdates();
    // This tick lets the install begin while the drive is still listed by the worker.
    h.updater->Think();
    ASSERT_NE(h.state->FindInstall(old), nullptr);
    // Just the worker's list loses the drive; its folder stays on disk. The test accepts success
    // or failure of the install, as long as the record ends and the reservation is released.
    h.worker.drives.erase(old);
    ASSERT_TRUE(h.ThinkUntil([&] { return !h.state->AnyDownloadOrInstallIsActive(); }));
    EXPECT_TRUE(h.worker.reserved.empty());
}

TEST_F(UpdaterTest, CancelStopsTheManagerDownloadAndRemovesItsFile) {
    LauncherIsCurrent();
    h.OfferScripted(h.Manager(), 1, 0, 26, managerZip, "manager-1.0.26.zip");
    // A silent script sends nothing, so the cancel has to work on a download that makes no
    // progress. The file exists all the same, because it is created when the download starts.
    h.downloads.scripts[h.Manager().url].silent = true;
    h.LoadCtrl();
    h.updater->BeginInstallingAllUpdates();
    h.ThinkTimes(5);
    ASSERT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_DOWNLOADING);
    ASSERT_TRUE(PathExists(h.CachePath("manager-1.0.26.zip")));
    h.updater->CancelInstalls();
    EXPECT_FALSE(h.state->AnyDownloadOrInstallIsActive());
    EXPECT_FALSE(PathExists(h.CachePath("manager-1.0.26.zip")));
    EXPECT_EQ(Status(UPDATE_PACKAGE_MANAGER), UPDATE_STATUS_AVAILABLE);
    EXPECT_TRUE(h.worker.errors.empty());
}

// Once the relaunch program has put the update in place and the manager
// runs as the published version, the cache keeps neither the update folder
// nor its archive; while an update is still due they stay untouched.
TEST_F(UpdaterTest, ManagerUpdateLeftoversGoOnceTheUpdateTookEffect) {
    LauncherIsCurrent();
    // The first pass offers build 26 while 25 is running, so the update is still due; the second
    // publishes 25, the running version. The files are written again in each pass, so the second
    // does not depend on what the first left.
    for (int took = 0; took < 2; ++took) {
        SCOPED_TRACE(took ? "took effect" : "still due");
        h.dir.write("cache/update_manager/manager_vistaster.exe", "#!/bin/sh\n");
        h.dir.write("cache/update_manager/korvid-manager", "program");
        h.dir.write("cache/manager-1.0.25.zip", managerZip);
        UpdaterHarness t;
        // The new harness works on the cache folder of h, as a freshly started program would find
        // the files of an earlier run.
        t.files.cacheDir = h.files.cacheDir;
        t.Describe(t.Launcher(), 3, 0, 1, launcherZip, kLauncherUrl);
        // In both passes the URL ends in the name of the archive in the cache. Whether that
        // archive is removed therefore depends on the version alone.
        t.Describe(t.Manager(), 1, 0, took ? 25 : 26, managerZip, "http://127.0.0.1:9/files/manager-1.0.25.zip");
        t.LoadCtrl();
        if (took) {
            // The removal need not be finished within one tick, so this pass waits for it. The
            // other pass has no event to wait for and runs a fixed number of ticks.
            ASSERT_TRUE(t.ThinkUntil([&] {
                return !PathExists(h.CachePath("update_manager")) && !PathExists(h.CachePath("manager-1.0.25.zip"));
            }));
        } else {
            t.ThinkTimes(20);
            EXPECT_TRUE(PathExists(h.CachePath("update_manager/korvid-manager")));
            EXPECT_TRUE(PathExists(h.CachePath("manager-1.0.25.zip")));
        }
        EXPECT_EQ(ReadFileBytes(h.CachePath("launcher_v3.zip")), launcherZip);
        EXPECT_TRUE(t.worker.errors.empty());
    }
}

// Covers what happens at program exit. It sets up the folder and the record that a finished
// manager update would leave, so OnProgramExit() can be tested without downloading or extracting.
class RelaunchTest : public UpdaterTest {
protected:
    // A stand-in for the relaunch program that writes its arguments, one per
    // line, next to itself.
    std::string PlaceRelauncher() {
        // The script writes to args.tmp and then renames it. A rename within one folder happens in
        // one step, so a reader that finds args.txt finds the complete list.
        std::string program = h.dir.write("cache/update_manager/manager_vistaster.exe",
                                          "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                          "\"$(dirname \"$0\")/args.tmp\"\n"
                                          "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
        // Without the execute permission the script could not be started at all.
        EXPECT_EQ(chmod(program.c_str(), 0755), 0);
        InstallState install;
        install.archivePath = Wide(h.CachePath("manager.zip"));
        install.targetFolder = Wide(h.cache + "/update_manager");
        // OnProgramExit() acts on an install in this state alone; a test that wants nothing to
        // start changes it or deletes the record.
        install.state = INSTALL_EXTRACTED;
        h.state->InsertInstall(L"", install);
        return program;
    }

    // The child runs on its own; wait for its record (bounded, not timed).
    std::string RecordedArguments() {
        std::string path = h.CachePath("update_manager/args.txt");
        // At most 1000 waits of 10 ms, so about ten seconds. The wait ends as soon as the file
        // appears, and if it never does the text below makes the failed comparison easy to read.
        for (int i = 0; i < 1000 && !PathExists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return PathExists(path) ? ReadFileBytes(path) : std::string("(never written)");
    }
};

TEST_F(RelaunchTest, RelaunchProgramGetsTheExactArgumentList) {
    std::string program = PlaceRelauncher();
    h.updater->SetRelaunchArgs({L"-d"});
    h.updater->OnProgramExit();
    // The first line is the program's own path, from $0. The folder name "manager home" has a
    // space and still fills one line, which shows that it is passed as a single argument and not
    // split by a shell.
    EXPECT_EQ(RecordedArguments(),
              program + "\n-manager_dir\n" + h.dir.file("manager home") + "\n-relaunch_args\n-d\n");
}

TEST_F(RelaunchTest, WithoutRelaunchArgumentsTheListEndsWithTheFolder) {
    std::string program = PlaceRelauncher();
    h.updater->SetRelaunchArgs({L"-d"});
    // A later call replaces the earlier list. An empty list also drops the -relaunch_args switch,
    // so the program is not given a switch with nothing after it.
    h.updater->SetRelaunchArgs({});
    h.updater->OnProgramExit();
    EXPECT_EQ(RecordedArguments(), program + "\n-manager_dir\n" + h.dir.file("manager home") + "\n");
}

TEST_F(RelaunchTest, NothingStartsUnlessTheManagerUpdateIsExtracted) {
    PlaceRelauncher();
    // Two cases in one test: an install not yet extracted, then no install at all. Neither exit
    // may start the program.
    h.state->FindInstall(L"")->state = INSTALL_PENDING;
    h.updater->OnProgramExit();
    h.state->DeleteInstall(L"");
    h.updater->OnProgramExit();
    // A file that should not appear cannot be waited for, so the test gives a wrongly started
    // child some time to write it before looking.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(PathExists(h.CachePath("update_manager/args.txt")));
}

// The handler is set as a plain function, with no place for context of its own, so what it
// receives is kept in globals for the test to read.
std::string g_boxText;
std::string g_boxCaption;
void RecordBox(const std::string& text, const std::string& caption) {
    g_boxText = text;
    g_boxCaption = caption;
}

TEST_F(RelaunchTest, FailedStartIsShownInAMessageBox) {
    PlaceRelauncher();
    // The record still says extracted, but the program is gone, so the start is attempted and
    // fails.
    ASSERT_EQ(RunCommand({"/bin/rm", h.CachePath("update_manager/manager_vistaster.exe")}).exit_code, 0u);
    vek_message_box_handler previous = vek_set_message_box_handler(&RecordBox);
    h.updater->OnProgramExit();
    // The earlier handler is put back before the checks, so later message boxes in the same
    // process do not end up in these globals.
    vek_set_message_box_handler(previous);
    // On Linux errno 2 is ENOENT, "no such file or directory", which fits the deleted program.
    EXPECT_EQ(g_boxText, "Updater failed to start.  errno is 2");
    EXPECT_EQ(g_boxCaption, "Error!");
}

}  // namespace
}  // namespace korvid_test
