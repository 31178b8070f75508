// Zip extraction where only POSIX systems behave so: archives of the zip
// command compared with unzip including executable bits, modes and the
// umask, named pipes and symbolic links in the target, the open-file limit.
// The rest is in VekUnzipTest.cpp.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Matchers.h"
#include "support/TempDir.h"
#include "UnzipTestData.h"
#include "support/ZipFixture.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_utf8.h"
#include "vek/zip/VekUnzip.h"
#include "vek/zip/VekUnzipFactory.h"

namespace {

using namespace korvid_test;
namespace fs = std::filesystem;

mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st.st_mode & 07777;
}

mode_t ExecBits(const std::string& path) { return Mode(path) & 0111; }

// A suite name of its own: gtest refuses one suite made of two fixture
// classes, and VekUnzipTest.cpp has its own VekUnzipTest.
class VekUnzipPosixTest : public korvid_test::UnzipFixture {};

// Restores the open-file limit when the test ends.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t soft) {
        EXPECT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved_));
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        EXPECT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    }
    ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

mode_t CurrentUmask() {
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

TEST_F(VekUnzipPosixTest, ExtractionMatchesUnzipForArchivesOfTheZipCommand) {
    ASSERT_EQ(300u, kLongName.size());
    dir_.write("src/korvid/a.bin", BigData(250000));
    dir_.write("src/korvid/sub/b.txt", "bee\n");
    dir_.write("src/top.txt", "");
    dir_.write("src/" + kLongName, "long name\n");
    dir_.write("src/korvid/run.sh", "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(dir_.file("src/korvid/run.sh").c_str(), 0755));
    dir_.mkdir("src/disc");
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {{"deflated", {}}, {"stored", {"-0"}}, {"zip64", {"-fz"}}, {"zip64-stored", {"-0", "-fz"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = dir_.file(std::string(c.name) + ".zip");
        MakeZipCommand(dir_.file("src"), archive, c.options);
        std::string ours = dir_.file(std::string("ours-") + c.name);
        std::string theirs = dir_.file(std::string("theirs-") + c.name);

        auto zip = VekUnzip::CreateInstance(Wide(archive));
        EXPECT_NO_THROW(zip->TestAll(nullptr));
        zip->ExtractAll(Wide(ours), nullptr);
        ASSERT_EQ(0u, korvid_test::UnzipCommand(archive, theirs));
        EXPECT_EQ(ListTree(theirs), ListTree(ours));
        EXPECT_EQ(ListTree(dir_.file("src")), ListTree(ours));
        EXPECT_EQ(ExecBits(theirs + "/korvid/run.sh"), ExecBits(ours + "/korvid/run.sh"));
        for (const auto& [name, content] : ListTree(dir_.file("src"))) {
            if (content == "/") continue;
            SCOPED_TRACE(name);
            EXPECT_EQ(content, AsString(zip->ReadFile(Upper(name))));
        }
    }
}

TEST_F(VekUnzipPosixTest, UnwritableTargetStopsBeforeAnyFileIsTruncated) {
    std::string out = dir_.mkdir("out");
    dir_.write("out/keep.txt", "old");
    dir_.mkdir("out/blocked.txt");
    dir_.write("out/plainfile", "old");
    // Held open by another opener (here one that reads it): no writer may
    // have it meanwhile.
    dir_.write("out/held.txt", "old");
    auto holder = VekFileStreamFactory::CreateInstance(out + "/held.txt", VEK_OPEN_READ);
    // A named pipe is no file: refused without waiting for a reader.
    ASSERT_EQ(0, mkfifo((out + "/pipe.txt").c_str(), 0666));
    struct Case {
        std::string member;
        std::string message;
    } cases[] = {
        {"blocked.txt", "Unable to obtain write access to " + out + "/blocked.txt"},
        {"held.txt", "Unable to obtain write access to " + out + "/held.txt"},
        {"pipe.txt", "Unable to obtain write access to " + out + "/pipe.txt"},
        {"keep.txt/x", "Unable to obtain write access to " + out + "/keep.txt/x"},
        {"plainfile/", "MkDir failed"},
        {"", "Empty filename inside .zip file"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        std::string path = Zip("u" + std::to_string(n++) + ".zip", {{"keep.txt", "new"}, {c.member, "x"}});
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(Wide(path))->ExtractAll(Wide(out), nullptr), c.message);
        EXPECT_EQ("old", ReadFileBytes(out + "/keep.txt"));
        EXPECT_EQ("old", ReadFileBytes(out + "/held.txt"));
    }
}

// A drive is outside input: links planted in the target folder, to a file
// or a folder elsewhere, must not lead any write, new folder or permission
// change out of it. The member that met the link is named.
TEST_F(VekUnzipPosixTest, LinksInTheTargetAreNeverFollowed) {
    std::string outside = dir_.mkdir("outside");
    dir_.write("outside/secret.bin", "keep");
    ASSERT_EQ(0, chmod((outside + "/secret.bin").c_str(), 0444));
    dir_.mkdir("outside/folder");
    std::string out = dir_.mkdir("drive");
    dir_.write("drive/first.txt", "old");
    fs::create_symlink(outside + "/secret.bin", out + "/a.bin");
    fs::create_symlink(outside + "/folder", out + "/korvid");
    fs::create_symlink(outside + "/new.bin", out + "/dangling.bin");
    dir_.mkdir("drive/real");
    fs::create_symlink(outside + "/folder", out + "/real/inner");

    const std::string names[] = {"a.bin",        "korvid/x.bin",          "korvid/sub/",   "korvid/",
                                 "dangling.bin", "real/inner/deep/x.bin", "./korvid/y.bin"};
    int n = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::string path = Zip("link" + std::to_string(n++) + ".zip", {{"first.txt", "new"}, {name, "evil"}});
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(Wide(path))->ExtractAll(Wide(out), nullptr),
                         "Link in the way of filename inside .zip file: " + name);
        EXPECT_EQ("old", ReadFileBytes(out + "/first.txt"));
        EXPECT_EQ("keep", ReadFileBytes(outside + "/secret.bin"));
        EXPECT_EQ(0444u, Mode(outside + "/secret.bin"));
        EXPECT_TRUE(fs::is_empty(outside + "/folder"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside + "/new.bin")));
        EXPECT_TRUE(fs::is_symlink(out + "/a.bin"));
    }
}

// Far more members than files may be open at once: the first pass checks
// every target without keeping it open.
TEST_F(VekUnzipPosixTest, MoreFilesThanTheOpenFileLimitAllows) {
    constexpr int kFiles = 400;
    std::vector<ZipMember> members;
    for (int i = 0; i < kFiles; ++i)
        members.push_back({"d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt", std::to_string(i)});
    std::string path = Zip("many.zip", members);
    std::string out = dir_.file("out");
    {
        OpenFileLimit limit(64);
        auto zip = VekUnzip::CreateInstance(Wide(path));
        EXPECT_NO_THROW(zip->ExtractAll(Wide(out), nullptr));
        EXPECT_NO_THROW(zip->ExtractAll(Wide(out), nullptr));
    }
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(std::to_string(i),
                  ReadFileBytes(out + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt"));
}

// Executable bits that a Unix-made archive records survive; nothing else
// that a mode can carry (setuid, setgid, sticky) is ever set.
TEST_F(VekUnzipPosixTest, ExecutableBitsOfUnixArchivesAreKept) {
    const mode_t mask = CurrentUmask();
    struct Case {
        const char* name;
        mode_t mode;      // as made on disk before zipping
        mode_t expected;  // before the umask
    } cases[] = {
        {"run.sh", 0755, 0755},      {"owner.sh", 0744, 0744}, {"plain.txt", 0644, 0644},
        {"private.txt", 0600, 0644}, {"suid", 04755, 0755},    {"sgid", 02711, 0755},
    };
    for (const auto& c : cases) {
        dir_.write(std::string("src/") + c.name, c.name);
        ASSERT_EQ(0, chmod(dir_.file(std::string("src/") + c.name).c_str(), c.mode));
    }
    std::string archive = dir_.file("modes.zip");
    MakeZipCommand(dir_.file("src"), archive, {});
    std::string ours = dir_.file("ours"), theirs = dir_.file("theirs");
    // An executable already there, replaced by a member that is not.
    dir_.write("ours/plain.txt", "old");
    ASSERT_EQ(0, chmod((ours + "/plain.txt").c_str(), 0777));
    VekUnzip::CreateInstance(Wide(archive))->ExtractAll(Wide(ours), nullptr);
    ASSERT_EQ(0u, korvid_test::UnzipCommand(archive, theirs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected & ~mask, Mode(ours + "/" + c.name));
        EXPECT_EQ(ExecBits(theirs + "/" + c.name), ExecBits(ours + "/" + c.name));
    }

    // Odd records that only Python writes: executable bits from a system
    // that is not Unix mean nothing; every special bit is dropped.
    ZipMember dos{"dos.exe", "x"}, special{"special", "x"}, folder{"folder/", ""};
    dos.unix_mode = 0755;
    dos.create_system = 0;
    special.unix_mode = 07777;
    folder.unix_mode = 07777;
    std::string odd = Zip("odd.zip", {dos, special, folder, {"folder/in.txt", "x"}});
    VekUnzip::CreateInstance(Wide(odd))->ExtractAll(Wide(dir_.file("odd")), nullptr);
    EXPECT_EQ(0644u & ~mask, Mode(dir_.file("odd/dos.exe")));
    EXPECT_EQ(0777u & ~mask, Mode(dir_.file("odd/special")));
    EXPECT_EQ(0644u & ~mask, Mode(dir_.file("odd/folder/in.txt")));
    EXPECT_EQ(0u, Mode(dir_.file("odd/folder")) & 07000);
}

}  // namespace
