// The staged install of an archive into a folder: every way it can stop
// short leaves the folder exactly as it was, and no staging folder behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Matchers.h"
#include "updater/ArchiveInstall.h"
#include "updater/IJobControl.h"
#include "updater/UpdaterFixture.h"

namespace korvid_test {
namespace {

namespace fs = std::filesystem;

std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) % 253);
    return s;
}

// Stops the work the n-th time it asks (0: never); counts the questions.
class CountingControl : public IJobControl {
public:
    explicit CountingControl(int stopAt = 0) : stopAt_(stopAt) {}
    bool ShouldStop() override { return ++asked == stopAt_; }
    void SetProgress(double progress) override {
        EXPECT_GE(progress + 1e-9, last) << "progress never goes back";
        last = progress;
    }
    int asked = 0;
    double last = 0;

private:
    int stopAt_;
};

// Every file below root (links as links), relative path to content.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (fs::is_symlink(it->symlink_status())) {
            files[rel] = "link to " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (fs::is_directory(it->symlink_status())) {
            files[rel + "/"] = "";
        } else {
            files[rel] = ReadFileBytes(it->path().string());
        }
    }
    return files;
}

// Calls swap once, when the archive is first tested.
class SwappingControl : public IJobControl {
public:
    explicit SwappingControl(std::function<void()> swap) : swap_(std::move(swap)) {}
    bool ShouldStop() override { return false; }
    void SetProgress(double) override {
        if (swap_) swap_();
        swap_ = nullptr;
    }

private:
    std::function<void()> swap_;
};

std::string StagingName(const std::string& root) {
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".korvid-staging-", 0) == 0) return name;
    }
    return std::string();
}

bool HasStaging(const std::string& root) {
    for (const auto& e : fs::directory_iterator(root)) {
        if (e.path().filename().string().rfind(".korvid-staging-", 0) == 0) return true;
    }
    return false;
}

class ArchiveInstallTest : public ::testing::Test {
protected:
    ArchiveInstallTest() {
        // The drive as an older launcher left it: some files the archive
        // replaces, one it does not know.
        drive = dir.mkdir("drive");
        dir.mkdir("drive/disc");
        dir.write("drive/korvid/manifest.json.txt", ManifestText(3, 0, 0));
        dir.write("drive/korvid/launcher.bin", "old launcher");
        dir.write("drive/korvid/share/conf0.txt", "old conf");
        dir.write("drive/korvid/own-notes.txt", "kept");
        archive = dir.write("launcher.zip", ZipBytes(dir, {{"korvid/", ""},
                                                           {"korvid/launcher.bin", Pattern(300000, 1)},
                                                           {"korvid/share/", ""},
                                                           {"korvid/share/conf0.txt", "new conf"},
                                                           {"korvid/share/conf1.txt", Pattern(250000, 2), false},
                                                           {"korvid/bin/tool", Pattern(120000, 3)}}));
    }

    ArchiveInstall::Request Request() const {
        ArchiveInstall::Request r;
        r.archivePath = Wide(archive);
        r.folder = Wide(drive + "/");
        r.manifestText = ManifestText(3, 0, 1);
        return r;
    }

    TempDir dir;
    std::string drive;
    std::string archive;
    ReaderUnzipFactory unzip;
};

TEST_F(ArchiveInstallTest, PutsEveryFileAndTheManifestLast) {
    CountingControl control;
    ArchiveInstall::Run(&unzip, Request(), control);
    EXPECT_EQ(ReadFileBytes(drive + "/korvid/launcher.bin"), Pattern(300000, 1));
    EXPECT_EQ(ReadFileBytes(drive + "/korvid/share/conf0.txt"), "new conf");
    EXPECT_EQ(ReadFileBytes(drive + "/korvid/share/conf1.txt"), Pattern(250000, 2));
    EXPECT_EQ(ReadFileBytes(drive + "/korvid/bin/tool"), Pattern(120000, 3));
    EXPECT_EQ(ReadFileBytes(drive + "/korvid/own-notes.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(drive + "/korvid/manifest.json.txt"), ManifestText(3, 0, 1));
    EXPECT_FALSE(PathExists(drive + "/korvid/manifest.json.txt.tmp"));
    EXPECT_FALSE(HasStaging(drive));
    EXPECT_EQ(control.last, 1.0);
}

// Stopped at every point where the work looks at its control (before each
// member and after each block, testing and extracting, and once before
// anything is moved), the drive is exactly as it was.
TEST_F(ArchiveInstallTest, StoppedAtAnyPointLeavesTheDriveAsItWas) {
    const auto before = Snapshot(drive);
    CountingControl counting;
    {
        TempDir other;
        ArchiveInstall::Request r = Request();
        r.folder = Wide(other.mkdir("drive"));
        ArchiveInstall::Run(&unzip, r, counting);
    }
    ASSERT_GT(counting.asked, 12) << "members and blocks of both passes";
    for (int k = 1; k <= counting.asked; ++k) {
        SCOPED_TRACE("stopped at check " + std::to_string(k));
        CountingControl control(k);
        EXPECT_THROW_MSG(ArchiveInstall::Run(&unzip, Request(), control), "Extraction stopped");
        EXPECT_EQ(Snapshot(drive), before);
    }
}

// A member refused on its way (a name that leaves the folder, a link on the
// drive where its folder or file would go, a folder where its file would go)
// leaves nothing on the drive, not even empty files named after members.
TEST_F(ArchiveInstallTest, RefusedMemberLeavesNothingOnTheDrive) {
    const std::string outside = dir.mkdir("outside");
    dir.write("outside/victim.bin", "precious");
    struct Row {
        const char* name;
        std::vector<ZipMember> members;
        std::function<void()> prepare;
        std::string message;
    } rows[] = {
        {"path outside the folder",
         {{"korvid/launcher.bin", "new"}, {"../escaped.bin", "evil"}},
         [] {},
         "Unsafe filename inside .zip file: ../escaped.bin"},
        {"link where a folder goes",
         {{"korvid/launcher.bin", "new"}, {"korvid/linked/evil.bin", "evil"}},
         [&] { fs::create_symlink(outside, drive + "/korvid/linked"); },
         "Link in the way of filename inside .zip file: korvid/linked"},
        {"link where a file goes",
         {{"korvid/launcher.bin", "new"}, {"korvid/victim.bin", "evil"}},
         [&] { fs::create_symlink(outside + "/victim.bin", drive + "/korvid/victim.bin"); },
         "Link in the way of filename inside .zip file: korvid/victim.bin"},
        {"folder where a file goes",
         {{"korvid/launcher.bin", "new"}, {"korvid/sub", "file"}},
         [&] { fs::create_directories(drive + "/korvid/sub/inner"); },
         "Unable to obtain write access to " + drive + "/korvid/sub"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.prepare();
        const auto before = Snapshot(drive);
        ArchiveInstall::Request request = Request();
        request.archivePath = Wide(dir.write(std::string("refused-") + r.name + ".zip", ZipBytes(dir, r.members)));
        CountingControl control;
        EXPECT_THROW_MSG(ArchiveInstall::Run(&unzip, request, control), r.message);
        EXPECT_EQ(Snapshot(drive), before);
        EXPECT_FALSE(PathExists(dir.file("escaped.bin")));
        EXPECT_EQ(ReadFileBytes(outside + "/victim.bin"), "precious");
        EXPECT_EQ(Snapshot(outside).size(), 1u);
    }
}

// What a crash or a pulled drive left is gone after the next install or
// scan; a link at a staging name is removed, never followed.
TEST_F(ArchiveInstallTest, StaleStagingFoldersAreRemoved) {
    dir.write("drive/.korvid-staging-0badf00d/new/korvid/launcher.bin", "half");
    dir.write("drive/.korvid-staging-0badf00d/old/0", "old launcher");
    dir.write("keep/precious.bin", "precious");
    fs::create_symlink(dir.file("keep"), drive + "/.korvid-staging-link");
    dir.write("drive/.korvid-other", "not ours");
    ArchiveInstall::RemoveStale(Wide(drive + "/"));
    EXPECT_FALSE(HasStaging(drive));
    EXPECT_EQ(ReadFileBytes(dir.file("keep/precious.bin")), "precious");
    EXPECT_EQ(ReadFileBytes(drive + "/.korvid-other"), "not ours");

    dir.write("drive/.korvid-staging-12345678/new/x", "half");
    CountingControl control;
    ArchiveInstall::Run(&unzip, Request(), control);
    EXPECT_FALSE(HasStaging(drive));
}

#ifndef _WIN32
// Kills its own process, as a crash or a pulled plug would stop it, the
// n-th time the moves into place report progress (0: never); counts them.
class KillingControl : public IJobControl {
public:
    explicit KillingControl(int killAt = 0) : killAt_(killAt) {}
    bool ShouldStop() override { return false; }
    void SetProgress(double progress) override {
        // Testing and extracting end at 0.9; the moves come after.
        if (progress <= 0.9 + 1e-9) return;
        if (++moves == killAt_) raise(SIGKILL);
    }
    int moves = 0;

private:
    int killAt_;
};

// Killed at each move into place (just after the first old file is moved
// aside, in the middle, after the last one, after the commit before the
// manifest), the manager leaves a drive that the next scan turns into
// exactly the old one or exactly the new one, byte for byte, nothing lost.
TEST_F(ArchiveInstallTest, AKillDuringTheMovesLosesNothing) {
    const auto before = Snapshot(drive);
    TempDir saved;
    fs::copy(drive, saved.file("drive"), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    KillingControl counting;
    ArchiveInstall::Run(&unzip, Request(), counting);
    const auto after = Snapshot(drive);
    ASSERT_NE(after, before);
    ASSERT_EQ(counting.moves, 9) << "four files aside and in, and the commit";

    for (int k = 1; k <= counting.moves; ++k) {
        SCOPED_TRACE("killed at move report " + std::to_string(k));
        fs::remove_all(drive);
        fs::copy(saved.file("drive"), drive, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingControl killing(k);
            try {
                ArchiveInstall::Run(&unzip, Request(), killing);
            } catch (...) {}
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ASSERT_TRUE(HasStaging(drive)) << "the kill came before the end";

        // The next start's scan.
        ArchiveInstall::RemoveStale(korvid_test::Wide(drive + "/"));
        EXPECT_EQ(Snapshot(drive), k < counting.moves ? before : after);
        EXPECT_FALSE(HasStaging(drive));
    }
}

#endif

// A staging folder swapped for a link to a folder outside the drive while
// the archive is tested: nothing is extracted there, nothing of it is moved
// onto the drive, and the drive gets the archive's files or stays as it was.
TEST_F(ArchiveInstallTest, AStagingFolderSwappedForALinkLeadsNowhere) {
    struct Row {
        const char* name;
        // The staging name below the drive that is moved away and linked.
        std::string swapped;
        // Where the outside folder's planted launcher sits in it.
        std::string planted;
    } rows[] = {
        {"the extraction folder", "/new", "korvid/launcher.bin"},
        {"the staging folder", "", "new/korvid/launcher.bin"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir outside;
        outside.write(r.planted, "outside secret");
        outside.mkdir("old");
        const auto outsideBefore = Snapshot(outside.path());
        const auto before = Snapshot(drive);
        SwappingControl control([&] {
            const std::string name = drive + "/" + StagingName(drive) + r.swapped;
            fs::rename(name, drive + "/moved-away");
            fs::create_directory_symlink(outside.path(), name);
        });
        bool installed = true;
        try {
            ArchiveInstall::Run(&unzip, Request(), control);
        } catch (const std::exception&) {
            installed = false;
        }
        EXPECT_EQ(Snapshot(outside.path()), outsideBefore) << "written or moved outside the drive";
        if (installed) {
            EXPECT_EQ(ReadFileBytes(drive + "/korvid/launcher.bin"), Pattern(300000, 1));
            EXPECT_EQ(ReadFileBytes(drive + "/korvid/share/conf0.txt"), "new conf");
            EXPECT_EQ(ReadFileBytes(drive + "/korvid/manifest.json.txt"), ManifestText(3, 0, 1));
        } else {
            auto now = Snapshot(drive);
            for (auto it = now.begin(); it != now.end();) {
                it = it->first.rfind("moved-away", 0) == 0 ? now.erase(it) : std::next(it);
            }
            EXPECT_EQ(now, before);
        }
        EXPECT_FALSE(HasStaging(drive));
        fs::remove_all(drive + "/moved-away");
        fs::remove_all(drive);
        fs::create_directories(drive);
        dir.write("drive/korvid/manifest.json.txt", ManifestText(3, 0, 0));
        dir.write("drive/korvid/launcher.bin", "old launcher");
        dir.write("drive/korvid/share/conf0.txt", "old conf");
        dir.write("drive/korvid/own-notes.txt", "kept");
        dir.mkdir("drive/disc");
    }
}

// The manager's update folder holds one update alone: files of an older one
// do not travel with it.
TEST_F(ArchiveInstallTest, FreshFolderHoldsTheArchiveAlone) {
    dir.write("cache/update_manager/stale-from-older-update", "old");
    ArchiveInstall::Request r;
    r.archivePath = Wide(dir.write("manager.zip", ZipBytes(dir, {{"manager_vistaster.exe", "#!/bin/sh\n"}})));
    r.folder = Wide(dir.file("cache/update_manager"));
    r.freshFolder = true;
    CountingControl control;
    ArchiveInstall::Run(&unzip, r, control);
    EXPECT_EQ(Snapshot(dir.file("cache/update_manager")),
              (std::map<std::string, std::string>{{"manager_vistaster.exe", "#!/bin/sh\n"}}));
}

}  // namespace
}  // namespace korvid_test
