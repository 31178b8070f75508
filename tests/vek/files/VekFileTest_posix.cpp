// The file layer's behaviour that only POSIX systems have: named pipes,
// devices and symbolic links, advisory locks between openers, file times set
// with utimensat, and the XDG data folder. The Windows side of the same
// concerns is in VekFileTest_win.cpp; the rest is in VekFileTest.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "support/EnvGuard.h"
#include "OpenFile.h"
#include "support/TempDir.h"
#include "vek/files/VekFileFinderFactory.h"
#include "vek/files/VekFileIO.h"
#include "vek/files/vek_file.h"
#include "vek/files/vek_userdata.h"

namespace {

using namespace korvid_test;
namespace fs = std::filesystem;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

using Listing = std::set<std::pair<std::wstring, bool>>;

Listing ListAll(IVekFileFinder& finder, const std::string& folder) {
    Listing seen;
    for (auto entry = finder.StartFileFind(Wide(folder)); entry; entry = finder.NextFileFind()) {
        EXPECT_TRUE(seen.emplace(entry->GetName(), entry->IsDirectory()).second) << "listed twice";
    }
    return seen;
}

TEST(VekOpenTest, NamedPipeIsRefusedAtOnceInsteadOfBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("policy.json.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer, a blocking open for reading would never return.
    EXPECT_EQ(vek_open(fifo, VEK_OPEN_READ), nullptr);
    EXPECT_EQ(vek_open(fifo, VEK_OPEN_READWRITE), nullptr);
}

// Whatever already has the name, the new file is not made: above all no
// write goes through a link someone planted into a file elsewhere.
TEST(VekOpenTest, CreateNewRefusesEveryExistingEntry) {
    TempDir dir;
    const std::string outside = dir.write("outside/secret", "keep");
    dir.write("drive/file", "old");
    dir.mkdir("drive/folder");
    fs::create_symlink(outside, dir.file("drive/link"));
    fs::create_symlink(dir.file("outside/new"), dir.file("drive/dangling"));
    for (const char* name : {"file", "folder", "link", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vek_open(dir.file(std::string("drive/") + name), VEK_OPEN_CREATE_NEW), nullptr);
    }
    EXPECT_EQ(ReadFileBytes(outside), "keep");
    EXPECT_EQ(ReadFileBytes(dir.file("drive/file")), "old");
    EXPECT_FALSE(PathExists(dir.file("outside/new"))) << "a dangling link's target is not created";

    Io io(vek_open(Wide(dir.file("drive/new")), VEK_OPEN_CREATE_NEW));
    ASSERT_NE(io, nullptr);
    ASSERT_TRUE(vek_write("abc", 3, nullptr, io.get()));
    ASSERT_TRUE(vek_seek(0, VEK_SEEK_START, io.get()));
    char buf[4] = {};
    uint32_t got = 0;
    ASSERT_TRUE(vek_read(buf, sizeof buf, &got, io.get()));
    EXPECT_EQ(std::string(buf, got), "abc") << "made for reading and writing";
}

// A device read as a small file never ends (/dev/zero) or is no file at all;
// neither it nor a link to it opens, in any mode.
TEST(VekOpenTest, DevicesAndLinksToThemAreRefused) {
    TempDir dir;
    fs::create_symlink("/dev/zero", dir.file("policy.json.txt"));
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/null"), dir.file("policy.json.txt")}) {
        SCOPED_TRACE(path);
        for (open_type mode : {VEK_OPEN_READ, VEK_OPEN_READWRITE, VEK_OPEN_WRITE, VEK_OPEN_APPEND}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(vek_open(path, mode), nullptr);
        }
        EXPECT_FALSE(vek_file_exists(path));
    }
}

TEST(VekFileIOTest, IsLinkSeesTheLinkItselfNotItsTarget) {
    TempDir dir;
    dir.write("file", "x");
    dir.mkdir("folder");
    fs::create_symlink(dir.file("file"), dir.file("to-file"));
    fs::create_directory_symlink(dir.file("folder"), dir.file("to-folder"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    const struct {
        const char* name;
        bool link;
    } cases[] = {{"file", false},   {"folder", false},   {"missing", false},
                 {"to-file", true}, {"to-folder", true}, {"dangling", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vek_is_link(Wide(dir.file(c.name))), c.link);
    }
}

// While a file is open in any mode, other openers may read it but not write
// it (two running copies of the program must not empty each other's files).
TEST(VekOpenTest, WhileAFileIsHeldOthersMayOnlyRead) {
    TempDir dir;
    const std::string path = dir.write("held", "contents");
    const open_type modes[] = {VEK_OPEN_READ, VEK_OPEN_READWRITE, VEK_OPEN_WRITE, VEK_OPEN_APPEND};
    for (open_type held : modes) {
        dir.write("held", "contents");
        Io holder(vek_open(path, held));
        ASSERT_NE(holder, nullptr);
        for (open_type second : modes) {
            SCOPED_TRACE("held in mode " + std::to_string(held) + ", opened in mode " + std::to_string(second));
            Io other(vek_open(Wide(path), second));
            EXPECT_EQ(second == VEK_OPEN_READ, other != nullptr);
        }
        if (held != VEK_OPEN_WRITE) {
            EXPECT_EQ(ReadFileBytes(path), "contents") << "emptied under a holder in mode " << held;
        }
    }
    // Once every holder has let go, a writer gets it again.
    Io writer(vek_open(path, VEK_OPEN_WRITE));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(SizeOf(writer.get()), 0u);
    // Two readers together still keep a writer out.
    writer.reset();
    Io reader1(vek_open(path, VEK_OPEN_READ)), reader2(vek_open(path, VEK_OPEN_READ));
    ASSERT_TRUE(reader1 && reader2);
    reader1.reset();
    EXPECT_EQ(vek_open(path, VEK_OPEN_APPEND), nullptr);
}

TEST(VekFileTimeTest, LastWriteTimeCountsTicksFrom1601) {
    TempDir dir;
    const std::string path = dir.write("f", "x");
    // 2020-01-01 00:00:00.5 UTC
    const struct timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Io io(vek_open(path, VEK_OPEN_READ));
    EXPECT_EQ(vek_get_time_last_modified(io.get()), 132223104005000000LL);
    EXPECT_EQ(vek_get_time_last_modified(nullptr), -1);
}

TEST(VekFileFinderTest, ListsFilesFoldersAndLinksWithoutDotEntries) {
    TempDir dir;
    dir.write("disc/a.ldimg", "");
    dir.write(".hidden", "");
    dir.write("caf\xC3\xA9", "");
    dir.mkdir("korvid");
    fs::create_directory_symlink(dir.file("disc"), dir.file("linked_disc"));
    fs::create_symlink(dir.file("disc/a.ldimg"), dir.file("linked_file"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    auto finder = VekFileFinderFactory::CreateInstance();
    const Listing expected = {{L"disc", true},        {L".hidden", false},     {L"caf\u00e9", false}, {L"korvid", true},
                              {L"linked_disc", true}, {L"linked_file", false}, {L"dangling", false}};
    EXPECT_EQ(ListAll(*finder, dir.path()), expected);
    // A trailing separator names the same folder.
    EXPECT_EQ(ListAll(*finder, dir.path() + "/"), expected);
}

TEST(VekUserDataTest, UsesXdgDataHomeAndCreatesMissingParents) {
    TempDir dir;
    EnvGuard xdg("XDG_DATA_HOME", dir.file("data/share"));
    std::string path = "untouched";
    ASSERT_TRUE(vekm::create_user_data_folder(path, "KorvidCache"));
    EXPECT_EQ(path, dir.file("data/share/KorvidCache"));
    EXPECT_TRUE(fs::is_directory(path));
    // Again, now that it exists.
    ASSERT_TRUE(vekm::create_user_data_folder(path, "KorvidCache"));

    std::wstring wide;
    ASSERT_TRUE(vekm::create_user_data_folder(wide, L"Caf\u00e9"));
    EXPECT_EQ(wide, Wide(dir.file("data/share/")) + L"Caf\u00e9");
    EXPECT_TRUE(fs::is_directory(dir.file("data/share/Caf\xC3\xA9")));
}

TEST(VekUserDataTest, FallsBackToHomeWhenXdgIsUnsetOrRelative) {
    TempDir dir;
    EnvGuard home("HOME", dir.path());
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>(), std::optional<std::string>("rel/dir"), std::optional<std::string>("")}) {
        SCOPED_TRACE(xdg.value_or("(unset)"));
        EnvGuard guard("XDG_DATA_HOME", xdg);
        std::string path;
        ASSERT_TRUE(vekm::create_user_data_folder(path, "KorvidCache"));
        EXPECT_EQ(path, dir.file(".local/share/KorvidCache"));
        EXPECT_TRUE(fs::is_directory(path));
    }
}

TEST(VekUserDataTest, ReportsFalseWithoutAUsableFolder) {
    EnvGuard xdg("XDG_DATA_HOME", std::nullopt);
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EnvGuard guard("HOME", home);
        std::string path = "untouched";
        EXPECT_FALSE(vekm::create_user_data_folder(path, "KorvidCache"));
        EXPECT_EQ(path, "untouched");
        std::wstring wide = L"untouched";
        EXPECT_FALSE(vekm::create_user_data_folder(wide, L"KorvidCache"));
        EXPECT_EQ(wide, L"");
    }
}

TEST(VekUserDataTest, ReportsFalseWhenTheFolderCannotBeMade) {
    TempDir dir;
    EnvGuard xdg("XDG_DATA_HOME", dir.write("blocker", "a file, not a folder"));
    std::string path;
    EXPECT_FALSE(vekm::create_user_data_folder(path, "KorvidCache"));
    EXPECT_EQ(path, dir.file("blocker/KorvidCache"));
    std::wstring wide = L"x";
    EXPECT_FALSE(vekm::create_user_data_folder(wide, L"KorvidCache"));
    EXPECT_EQ(wide, L"");
}

}  // namespace

namespace {

// The program's own files open only as themselves: a link at the name is
// refused, never followed, whatever it points to.
TEST(VekOpenTest, NoLinkModesRefuseALinkAtTheName) {
    TempDir dir;
    const std::string target = dir.write("outside", "precious");
    const std::string own = dir.write("own", "mine");
    fs::create_symlink(target, dir.file("link"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    for (open_type mode : {VEK_OPEN_READ_NOLINK, VEK_OPEN_READWRITE_NOLINK}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Io(vek_open(dir.file("link"), mode)), nullptr);
        EXPECT_EQ(Io(vek_open(dir.file("dangling"), mode)), nullptr);
        EXPECT_EQ(Io(vek_open(dir.file("missing"), mode)), nullptr) << "never made";
        EXPECT_NE(Io(vek_open(own, mode)), nullptr);
    }
    EXPECT_FALSE(PathExists(dir.file("missing")));
    EXPECT_EQ(ReadFileBytes(target), "precious");
}

using Tree = std::unique_ptr<vek_tree, void (*)(vek_tree*)>;

// A folder opened once stays the folder it was: renaming it away and
// putting a link in its place leads nothing of the walk outside.
TEST(VekTreeTest, AFolderSwappedForALinkLeadsNowhere) {
    TempDir dir;
    TempDir outside;
    outside.write("secret", "outside");
    dir.write("drive/stage/new/a.bin", "new a");
    dir.write("drive/a.bin", "old a");
    Tree drive(vek_tree_open(dir.file("drive")), vek_tree_close);
    ASSERT_NE(drive, nullptr);
    Tree stage(vek_tree_open_folder(drive.get(), "stage", false), vek_tree_close);
    ASSERT_NE(stage, nullptr);
    fs::rename(dir.file("drive/stage"), dir.file("drive/moved"));
    fs::create_directory_symlink(outside.path(), dir.file("drive/stage"));

    EXPECT_EQ(vek_tree_kind_of(drive.get(), "stage"), VEK_TREE_KIND_LINK);
    EXPECT_EQ(vek_tree_kind_of(drive.get(), "stage/secret"), VEK_TREE_KIND_LINK);
    EXPECT_EQ(vek_tree_open_folder(drive.get(), "stage", false), nullptr);
    EXPECT_EQ(vek_tree_move(drive.get(), "b.bin", drive.get(), "stage/secret"), VEK_TREE_LINK);
    std::vector<vek_tree_entry> entries;
    EXPECT_FALSE(vek_tree_list(drive.get(), "stage", entries));

    // Through the folder opened before the swap: the real one.
    EXPECT_EQ(vek_tree_kind_of(stage.get(), "new/a.bin"), VEK_TREE_KIND_FILE);
    EXPECT_EQ(vek_tree_move(stage.get(), "old-a", drive.get(), "a.bin"), VEK_TREE_DONE);
    EXPECT_EQ(vek_tree_move(drive.get(), "a.bin", stage.get(), "new/a.bin"), VEK_TREE_DONE);
    EXPECT_TRUE(vek_tree_flush(drive.get(), "a.bin"));
    EXPECT_EQ(ReadFileBytes(dir.file("drive/a.bin")), "new a");
    EXPECT_EQ(ReadFileBytes(dir.file("drive/moved/old-a")), "old a");
    ASSERT_TRUE(vek_tree_list(stage.get(), "", entries));
    EXPECT_EQ(entries.size(), 2u);

    EXPECT_EQ(vek_tree_delete(drive.get(), "stage"), VEK_TREE_DONE) << "the link itself";
    EXPECT_EQ(ReadFileBytes(outside.file("secret")), "outside");
    EXPECT_EQ(vek_tree_rmdir(stage.get(), "new"), VEK_TREE_DONE);
    EXPECT_EQ(vek_tree_kind_of(stage.get(), "new"), VEK_TREE_KIND_NONE);
}

}  // namespace
