/*
 * Checks how the updater decides that an update is due, carries out downloads and installs, and
 * reads or writes launcher manifests. Downloads and installs are records that move forward one
 * Think call at a time, so the tests either make single steps and look at the record between them,
 * or loop until its state is final. Errors on those two paths end up in the record's state and the
 * worker's error log, while manifest and hashing calls throw. Launcher answers depend on the
 * loaded control file and the chosen channel. The launcher manifest and the drive list are cached
 * separately, so a test that changes files underneath must drop the right cache first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "support/Matchers.h"
#include "updater/Manifest.h"
#include "updater/ManifestNotFoundException.h"
#include "updater/UpdaterFixture.h"

namespace korvid_test {
namespace {

// The period 251 does not divide 4096, so blocks of that size differ from each other: byte 4096 is
// 80 (4096 - 16 * 251), not 0 again. A block that is skipped, repeated or swapped therefore
// changes the content.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

std::string Upper(std::string s) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// GoogleTest builds a new fixture object for each test, so a test starts with a newly built
// harness. Rows looped over inside one test share it, including its error log and its folders.
class UpdaterUtilTest : public ::testing::Test {
protected:
    // A download record as the state machine makes one: the scripted
    // transfer writes into a real file of the cache folder.
    DownloadState MakeDownload(const DownloadScript& script, const std::string& sha512, int64_t length) {
        DownloadState d;
        d.filePath = Wide(h.CachePath("download.bin"));
        // The file has to exist before the downloader is made, because the downloader is handed
        // the raw fileView. Both views point at objects owned by the record's file and downloader
        // members, not into the record itself, so they stay valid when the record is returned by
        // value.
        d.file = h.files.Create(d.filePath);
        d.fileView = d.file.get();
        d.downloader = std::make_shared<ScriptedDownloader>(d.fileView, script);
        d.downloaderView = d.downloader.get();
        d.expectedSha512 = sha512;
        d.expectedLength = length;
        return d;
    }

    // DOWNLOAD_TRANSFERRED does not end the loop: all bytes have arrived by then, but length and
    // digest are still to be judged. The loop stops at a verdict such as DOWNLOAD_VERIFIED or
    // DOWNLOAD_FAILED, and can also pick up a record that was already stepped by hand.
    void RunDownload(DownloadState& d) {
        TicksUntil([&] { h.util->ThinkDownloader(&d); },
                   [&] { return d.state != DOWNLOAD_TRANSFERRING && d.state != DOWNLOAD_TRANSFERRED; });
    }

    // Extraction runs on another thread, so the number of steps is not fixed; only leaving
    // INSTALL_PENDING tells that the result was taken.
    void RunInstall(InstallState& install) {
        TicksUntil([&] { h.util->ThinkInstaller(&install); }, [&] { return install.state != INSTALL_PENDING; });
    }

    UpdaterHarness h;
};

TEST_F(UpdaterUtilTest, UpdateIsAvailableWhenAnyVersionPartDiffers) {
    auto v = Version::CreateInstance(1, 2, 3);
    // Any difference counts, in either direction: a server at 1.2.2 is offered to an installed
    // 1.2.3, which allows going back. The control file's parts are 64 bits wide but compared by
    // their low 32 bits, so a major of 4294967297 (2^32 + 1) equals 1 and the last row offers
    // nothing.
    struct Row {
        const char* name;
        int64_t major, minor, build;
        bool available;
    } rows[] = {
        {"same", 1, 2, 3, false},
        {"minor differs", 1, 3, 3, true},
        {"older on the server", 1, 2, 2, true},
        {"major differs", 2, 2, 3, true},
        {"only bits above 32 differ", (int64_t(1) << 32) + 1, 2, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CtrlFileUpdateSection s;
        s.major = r.major;
        s.minor = r.minor;
        s.build = r.build;
        // The url makes this a filled-in section, in contrast to the untouched one below, so the
        // version parts are all that varies between rows.
        s.url = "http://127.0.0.1:9/files/x.zip";
        EXPECT_EQ(UpdaterUtil::IsUpdateAvailable(&s, v.get()), r.available);
    }
    // A section the control file does not give offers nothing, although its
    // version 0.0.0 differs.
    CtrlFileUpdateSection missing;
    EXPECT_FALSE(UpdaterUtil::IsUpdateAvailable(&missing, v.get()));
}

TEST_F(UpdaterUtilTest, PackagesReadTheirSectionOfTheChannelAndLinuxPlatform) {
    auto v = Version::CreateInstance(1, 0, 25);
    // Asking before the control file is loaded is allowed and answers false instead of throwing,
    // unlike GetLauncherArchivePath.
    EXPECT_FALSE(h.util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, v.get())) << "no control file yet";
    h.LoadCtrl();
    EXPECT_FALSE(h.util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, v.get()));
    // Only the stable Linux section decides for this build.
    h.ctrl.manager[QUALITY_STABLE][PLATFORM_WIN32].build = 30;
    // Two decoys now carry build 30: the right channel with the wrong platform, and the right
    // platform with the wrong channel. Neither may affect the stable answer.
    h.ctrl.manager[QUALITY_DEV][PLATFORM_LINUX_X86].build = 30;
    EXPECT_FALSE(h.util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, v.get()));
    // The channel is looked up at each call, so switching it takes effect at once, without loading
    // the control file again.
    h.config.quality = QUALITY_DEV;
    EXPECT_TRUE(h.util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, v.get()));

    // Launcher sections are indexed by channel alone, with no platform. The dev section is set
    // equal to the installed 1.0.25, so the same question gives false here and true once the
    // channel is stable again.
    h.ctrl.launcher[QUALITY_DEV].major = 1;
    h.ctrl.launcher[QUALITY_DEV].build = 25;
    EXPECT_FALSE(h.util->IsUpdateAvailable(UPDATE_PACKAGE_LAUNCHER, v.get()));
    h.config.quality = QUALITY_STABLE;
    EXPECT_TRUE(h.util->IsUpdateAvailable(UPDATE_PACKAGE_LAUNCHER, v.get()));
}

TEST_F(UpdaterUtilTest, Sha512OfAFileAcrossBlockBoundaries) {
    // The sizes sit around a 4096-byte block: an empty file, one byte less than a block, exactly
    // one block, and two blocks plus one byte. The empty file still has a digest, that of zero
    // bytes.
    for (size_t size : {size_t(0), size_t(4095), size_t(4096), size_t(8193)}) {
        SCOPED_TRACE(size);
        std::string bytes = Pattern(size);
        std::string path = h.dir.write("hash-me", bytes);
        EXPECT_EQ(h.util->ComputeSHA512String(Wide(path)), Sha512Hex(bytes));
    }
    EXPECT_THROW_MSG(h.util->ComputeSHA512String(Wide(h.CachePath("missing"))),
                     "Cannot open file to perform SHA512 hash");
}

TEST_F(UpdaterUtilTest, VerificationByLengthAndDigest) {
    const std::string body = Pattern(10000);
    const std::string digest = Sha512Hex(body);
    const std::string lengthMessage = "Length of the downloaded file (9999) does not match expected length (10000)";
    const std::string shaMessage = "SHA512 of downloaded file does not match expected SHA512";
    // Each rejected row is built to show which check refuses it. The short body comes with its own
    // correct digest, so only the length can reject it; the long body fails both checks but logs
    // the length message alone. The remaining failures have the right length, which leaves the
    // digest to decide. Hex digits match in either case, while a digest that is cut, malformed or
    // empty counts as a mismatch and does not switch the check off.
    struct Row {
        const char* name;
        std::string body;
        std::string sha512;
        int64_t length;
        int32_t state;
        std::string logged;
    } rows[] = {
        {"exact", body, digest, 10000, DOWNLOAD_VERIFIED, ""},
        {"upper-case digest", body, Upper(digest), 10000, DOWNLOAD_VERIFIED, ""},
        {"one byte short", body.substr(0, 9999), Sha512Hex(body.substr(0, 9999)), 10000, DOWNLOAD_FAILED,
         lengthMessage},
        {"one byte long", body + "x", digest, 10000, DOWNLOAD_FAILED,
         "Length of the downloaded file (10001) does not match expected length (10000)"},
        {"other digest", body, Sha512Hex("other"), 10000, DOWNLOAD_FAILED, shaMessage},
        {"digest of 127 digits", body, digest.substr(0, 127), 10000, DOWNLOAD_FAILED, shaMessage},
        {"digest with a non-hex digit", body, "g" + digest.substr(1), 10000, DOWNLOAD_FAILED, shaMessage},
        {"empty digest", body, "", 10000, DOWNLOAD_FAILED, shaMessage},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DownloadScript script;
        script.body = r.body;
        DownloadState d = MakeDownload(script, r.sha512, r.length);
        RunDownload(d);
        EXPECT_EQ(d.state, r.state);
        EXPECT_EQ(d.downloaderView, nullptr);
        // Reading the error log also empties it, so a row sees just its own messages although all
        // rows share one worker.
        std::list<std::string> errors = h.worker.GetErrorLog();
        if (r.logged.empty()) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(d.fileView, nullptr) << "closed once verified";
            EXPECT_EQ(d.file, nullptr);
        } else {
            EXPECT_EQ(errors, std::list<std::string>{r.logged});
        }
    }
}

// A response without Content-Length completes with a total of 0; it must not
// stay "downloading" for the rest of the run.
TEST_F(UpdaterUtilTest, TransferCompleteWithTotalZeroFailsByLength) {
    DownloadScript script;
    script.body = "ignored";
    script.sized = false;
    // The expected digest is that of empty input, so for an empty file the length is the only
    // check that can refuse. The logged length is the 0 that the transfer reported, not the 7
    // bytes of the scripted body.
    DownloadState d = MakeDownload(script, Sha512Hex(""), 1234);
    RunDownload(d);
    EXPECT_EQ(d.state, DOWNLOAD_FAILED);
    EXPECT_EQ(h.worker.GetErrorLog(),
              std::list<std::string>{"Length of the downloaded file (0) does not match expected length (1234)"});
}

TEST_F(UpdaterUtilTest, DownloaderFailureIsLoggedAndMarked) {
    DownloadScript script;
    script.body = Pattern(9000);
    // A body of 9000 bytes needs three blocks (4096, 8192, 9000), so the failure comes before the
    // transfer is complete. Expected length and digest fit the full body, which leaves the
    // downloader's own message as the only reason to fail.
    script.failAtStep = 2;
    script.failMessage = "Download stalled";
    DownloadState d = MakeDownload(script, Sha512Hex(script.body), 9000);
    RunDownload(d);
    EXPECT_EQ(d.state, DOWNLOAD_FAILED);
    EXPECT_EQ(h.worker.GetErrorLog(), std::list<std::string>{"Download stalled"});
    // The previous read emptied the log, so a message found now could only come from this extra
    // step.
    h.util->ThinkDownloader(&d);
    EXPECT_TRUE(h.worker.GetErrorLog().empty()) << "a failed record takes no more steps";
}

TEST_F(UpdaterUtilTest, ProgressFromHeadersToVerification) {
    DownloadScript script;
    script.body = Pattern(10000);
    DownloadState d = MakeDownload(script, Sha512Hex(script.body), 10000);
    EXPECT_EQ(h.util->GetProgress(&d), 0.0);
    // The first step yields the headers and no body bytes. Each later one moves up to 4096 bytes,
    // so 10000 bytes take three more: 4096, 8192 and then the last 1808.
    h.util->ThinkDownloader(&d);  // headers
    EXPECT_EQ(h.util->GetProgress(&d), 0.0);
    h.util->ThinkDownloader(&d);
    EXPECT_DOUBLE_EQ(h.util->GetProgress(&d), 4096.0 / 10000.0);
    h.util->ThinkDownloader(&d);
    EXPECT_DOUBLE_EQ(h.util->GetProgress(&d), 8192.0 / 10000.0);
    h.util->ThinkDownloader(&d);  // last block: complete
    EXPECT_EQ(d.state, DOWNLOAD_TRANSFERRED);
    EXPECT_EQ(h.util->GetProgress(&d), 1.0);
    // Progress covers the transfer only and must stay at 1.0 while the digest is computed, so that
    // a displayed value never falls back.
    h.util->ThinkDownloader(&d);  // the check starts on its own thread
    EXPECT_EQ(h.util->GetProgress(&d), 1.0);
    RunDownload(d);
    EXPECT_EQ(d.state, DOWNLOAD_VERIFIED);
    EXPECT_EQ(h.util->GetProgress(&d), 1.0);
}

// The first step starts the extraction on a background job; later steps
// take its result once it has finished.
TEST_F(UpdaterUtilTest, InstallerExtractsTheWholeArchiveOnABackgroundJob) {
    // The archive holds a folder entry, a large file inside that folder and a small file at the
    // root, so both nested and top-level paths must come out under the target folder.
    std::string archive = h.dir.write(
        "a.zip", ZipBytes(h.dir, {{"bin/", ""}, {"bin/launcher", Pattern(70000)}, {"readme.txt", "hello"}}));
    InstallState install;
    install.archivePath = Wide(archive);
    install.targetFolder = Wide(h.dir.mkdir("target"));
    h.util->ThinkInstaller(&install);
    // A single step only starts the job and leaves it in the record. The job pointer is cleared
    // when a later step takes the result, which is checked after the loop.
    EXPECT_NE(install.job, nullptr);
    RunInstall(install);
    EXPECT_EQ(install.state, INSTALL_EXTRACTED);
    EXPECT_EQ(install.job, nullptr);
    EXPECT_EQ(h.util->GetInstallProgress(&install), 1.0);
    EXPECT_EQ(ReadFileBytes(h.dir.file("target/bin/launcher")), Pattern(70000));
    EXPECT_EQ(ReadFileBytes(h.dir.file("target/readme.txt")), "hello");
    EXPECT_TRUE(h.worker.GetErrorLog().empty());
    // INSTALL_EXTRACTED is final: one more step must leave the target folder alone, so a file
    // changed after the install keeps its new text.
    h.dir.write("target/readme.txt", "changed");
    h.util->ThinkInstaller(&install);
    EXPECT_EQ(ReadFileBytes(h.dir.file("target/readme.txt")), "changed") << "only a pending install is extracted";
}

TEST_F(UpdaterUtilTest, InstallerFailuresAreLoggedAndMarked) {
    std::string good = ZipBytes(h.dir, {{"data.bin", Pattern(50000), false}});
    std::string damaged = good;
    // The first match of the name is in the member's local header, directly ahead of its data: 8
    // skips the name and 1000 lands well within the 50000 bytes. XOR with a nonzero value always
    // changes the byte. The headers stay intact, so the archive still opens and the damage shows
    // only when the member's checksum is tested.
    damaged[good.find("data.bin") + 8 + 1000] ^= 0x55;  // inside the stored member
    struct Row {
        const char* name;
        std::string path;
        std::string message;
    } rows[] = {
        {"missing archive", h.dir.file("missing.zip"), "Opening zip file failed : " + h.dir.file("missing.zip")},
        {"damaged member", h.dir.write("damaged.zip", damaged), "Archive has one more errors"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        InstallState install;
        install.archivePath = Wide(r.path);
        install.targetFolder = Wide(h.dir.mkdir("out"));
        RunInstall(install);
        EXPECT_EQ(install.state, INSTALL_FAILED);
        EXPECT_EQ(h.worker.GetErrorLog(), std::list<std::string>{r.message});
        // A damaged archive must leave the target folder as it was, since a partly extracted
        // package would mix old and new files.
        EXPECT_FALSE(PathExists(h.dir.file("out/data.bin"))) << "tested before anything is written";
    }
}

TEST_F(UpdaterUtilTest, LocalLauncherManifestIsCachedUntilRewritten) {
    EXPECT_THROW_MSG(h.util->GetLocalLauncherManifest(), "Manifest was not found");
    // The failed lookup is not remembered: the second call throws again, and the call made after
    // the file is written succeeds.
    EXPECT_THROW(h.util->GetLocalLauncherManifest(), ManifestNotFoundException);

    h.dir.write("cache/manifest.json.txt", ManifestText(2, 1, 7));
    auto m = h.util->GetLocalLauncherManifest();
    EXPECT_EQ(m->GetVersion()->GetString(), "v2.1.7");
    EXPECT_TRUE(h.state->GetManifestCacheValid());
    // The file is changed behind the updater's back, which does not invalidate the cache, so the
    // next call still returns 2.1.7.
    h.dir.write("cache/manifest.json.txt", ManifestText(9, 9, 9));
    EXPECT_EQ(h.util->GetLocalLauncherManifest()->GetVersion()->GetString(), "v2.1.7") << "cached";

    h.LoadCtrl();
    h.Launcher().major = 3;
    h.Launcher().minor = 0;
    h.Launcher().build = (int64_t(1) << 32) + 4;  // low 32 bits are written
    // The version written comes from the launcher section of the loaded control file. Writing also
    // marks the cached manifest invalid, so the next read goes to the file and finds 3.0.4.
    h.util->WriteLocalLauncherManifest();
    EXPECT_FALSE(h.state->GetManifestCacheValid());
    EXPECT_EQ(ReadFileBytes(h.CachePath("manifest.json.txt")), ManifestText(3, 0, 4));
    EXPECT_EQ(h.util->GetLocalLauncherManifest()->GetVersion()->GetString(), "v3.0.4");

    h.dir.write("cache/manifest.json.txt", "not json");
    // The read just above filled the cache with 3.0.4; without this reset the broken file would
    // not be looked at. The failed read leaves the cache invalid, so the oversized file below
    // needs no second reset.
    h.state->SetManifestCacheValid(false);
    EXPECT_THROW_MSG(h.util->GetLocalLauncherManifest(), "JSON parse failed");

    // A file far larger than any manifest is not read whole.
    h.dir.write("cache/manifest.json.txt", ManifestText(5, 5, 5) + std::string(Manifest::kMaxFileBytes, ' '));
    // Trailing spaces are legal JSON, so the manifest at the front would parse if all of it were
    // read; it is the size limit that makes this fail.
    EXPECT_THROW_MSG(h.util->GetLocalLauncherManifest(), "JSON parse failed");
}

// A drive's manifest is written after its files are updated; a link planted
// in its place is replaced, and the file it points to stays as it was.
TEST_F(UpdaterUtilTest, ManifestWritingReplacesAPlantedLink) {
    auto v = Version::CreateInstance(1, 0, 25);
    auto m = h.manifests->CreateManifest(v.get());
    const std::string victim = h.dir.write("outside/victim", "precious");
    h.dir.mkdir("drive/korvid");
    const std::string path = h.dir.file("drive/korvid/manifest.json.txt");
    // Opening this path for writing in the ordinary way would follow the link and overwrite the
    // victim. The link itself has to give way to a regular file.
    std::filesystem::create_symlink(victim, path);
    h.util->WriteManifest(Wide(path), m.get());
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFileBytes(path), ManifestText(1, 0, 25));
    EXPECT_EQ(ReadFileBytes(victim), "precious");
}

TEST_F(UpdaterUtilTest, ManifestWriting) {
    auto v = Version::CreateInstance(1, 0, 25);
    auto m = h.manifests->CreateManifest(v.get());
    // The file already exists with other text, and the exact comparison below shows that nothing
    // of it survives the write.
    std::string path = h.dir.write("drive/korvid/manifest.json.txt", "older and longer text than the new one......");
    h.util->WriteManifest(Wide(path), m.get());
    EXPECT_EQ(ReadFileBytes(path), ManifestText(1, 0, 25));
    // Parent folders are not created on demand; the caller has to provide them.
    EXPECT_THROW_MSG(h.util->WriteManifest(Wide(h.dir.file("no/such/folder/manifest.json.txt")), m.get()),
                     "Unable to create manifest file");

    // This call takes the folder and adds the manifest's file name itself, whereas WriteManifest
    // takes the full file path. It also needs the control file, which supplies the version to
    // write.
    EXPECT_THROW_MSG(h.util->WriteLocalLauncherManifestToPath(Wide(h.dir.file("drive/korvid"))),
                     "Control file has not been loaded yet");
    h.LoadCtrl();
    h.Launcher().major = 4;
    h.Launcher().minor = 5;
    h.Launcher().build = 6;
    h.util->WriteLocalLauncherManifestToPath(Wide(h.dir.file("drive/korvid")));
    EXPECT_EQ(ReadFileBytes(path), ManifestText(4, 5, 6));
}

TEST_F(UpdaterUtilTest, LauncherArchivePathIsTheUrlsLastSegmentInTheCacheFolder) {
    EXPECT_THROW_MSG(h.util->GetLauncherArchivePath(), "Control file has not been loaded yet");
    h.LoadCtrl();
    // Only the text after the last slash is used, and the archive need not exist yet: this is
    // where it belongs, not a sign that it was downloaded.
    h.Launcher().url = "http://127.0.0.1:1/files/launcher_v3.zip";
    EXPECT_EQ(h.util->GetLauncherArchivePath(), Wide(h.cache + "/launcher_v3.zip"));
    h.config.quality = QUALITY_DEV;
    h.ctrl.launcher[QUALITY_DEV].url = "http://127.0.0.1:1/dev/pi-dev.zip";
    EXPECT_EQ(h.util->GetLauncherArchivePath(), Wide(h.cache + "/pi-dev.zip"));
}

TEST_F(UpdaterUtilTest, UpdateDetailsAreNotProvided) {
    EXPECT_THROW(h.util->GetUpdateDetails(UPDATE_PACKAGE_MANAGER), std::runtime_error);
}

// ---- the list of drives that need the launcher ---------------------------

TEST_F(UpdaterUtilTest, DrivesNeedingTheLauncher) {
    h.LoadCtrl();
    h.Launcher().major = 2;
    h.Launcher().minor = 0;
    h.Launcher().build = 3;
    // The launcher on offer is 2.0.3. The drive with 3.0.0 is listed as well as the one with
    // 2.0.2, because a different version is enough, not just an older one.
    std::wstring current = h.AddDrive("a-current", 2, 0, 3);
    std::wstring old = h.AddDrive("b-old", 2, 0, 2);
    std::wstring newer = h.AddDrive("c-newer", 3, 0, 0);
    // A major of -1 asks for a drive without a manifest.
    std::wstring bare = h.AddDrive("d-bare", -1);
    (void)current;

    // Without a launcher in the cache folder there is nothing to put on a
    // drive without a manifest.
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), (std::list<std::wstring>{old, newer}));

    h.dir.write("cache/manifest.json.txt", ManifestText(2, 0, 3));
    // The drive list from the first call is still fresh, so it must be dropped for the new file to
    // matter. The manifest cache needs no reset here, as no launcher manifest has been read
    // successfully so far.
    h.helper->InvalidateUpdatableDrivesCache();
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), (std::list<std::wstring>{old, newer, bare}));

    // An unreadable launcher manifest gives nothing to put on it either.
    h.dir.write("cache/manifest.json.txt", "{");
    // Now both caches are filled: the manifest cache holds 2.0.3 and the drive list holds three
    // drives. Both must go before the broken file can change the answer.
    h.state->SetManifestCacheValid(false);
    h.helper->InvalidateUpdatableDrivesCache();
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), (std::list<std::wstring>{old, newer}));
}

TEST_F(UpdaterUtilTest, DriveListIsKeptForThreeSeconds) {
    h.LoadCtrl();
    h.Launcher().major = 2;
    std::wstring first = h.AddDrive("first", 1);
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), std::list<std::wstring>{first});

    std::wstring second = h.AddDrive("second", 1);
    h.timer.now += 100;
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), std::list<std::wstring>{first});
    // The list is now 2999 ticks old (100 + 2899), the last moment at which it is still reused, so
    // the second drive stays unseen.
    h.timer.now += 2899;
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), std::list<std::wstring>{first});

    h.helper->InvalidateUpdatableDrivesCache();
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), (std::list<std::wstring>{first, second}));

    h.worker.drives.erase(first);
    // The invalidation above caused a new list at this clock value, and its age counts from there.
    // At exactly 3000 it is no longer reused, so the removed drive disappears.
    h.timer.now += 3000;
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), std::list<std::wstring>{second});
}

TEST_F(UpdaterUtilTest, FirstDriveListIsComputedEvenWithTheClockNearZero) {
    h.LoadCtrl();
    h.Launcher().major = 2;
    // With a clock of 5, a list time starting at 0 would look only 5 ticks old and the empty
    // initial list would pass as fresh. Having no list yet must therefore be told apart from
    // having a recent one.
    h.timer.now = 5;
    std::wstring drive = h.AddDrive("early", 1);
    EXPECT_EQ(h.helper->GetKorvidDrivePathsThatNeedUpdate(), std::list<std::wstring>{drive});
}

}  // namespace
}  // namespace korvid_test
