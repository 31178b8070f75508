// The file layer: opening modes, seeking, sizes, folders, moves and
// listings, alike on every platform. What only POSIX systems or only Windows
// have is in VekFileTest_posix.cpp and VekFileTest_win.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "support/Matchers.h"
#include "OpenFile.h"
#include "support/TempDir.h"
#include "vek/files/VekFileFinder.h"
#include "vek/files/VekFileFinderFactory.h"
#include "vek/files/VekFileIO.h"
#include "vek/files/VekFileIOFactory.h"
#include "vek/files/vek_file.h"

namespace {

using namespace korvid_test;
namespace fs = std::filesystem;

// Widens char by char, which is right for ASCII only. Names with other characters are therefore
// written as wide literals and appended.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(VekOpenTest, ModesOnMissingFile) {
    TempDir dir;
    const struct {
        int mode;
        // Modes 1 to 4 make the missing file, with size 0. Mode 0 and the values 5 and -1 give a
        // null handle and must leave no file behind, which the PathExists check covers.
        bool opens;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = dir.file("missing" + std::to_string(c.mode));
        Io io(vek_open(path, static_cast<open_type>(c.mode)));
        EXPECT_EQ(io != nullptr, c.opens);
        EXPECT_EQ(PathExists(path), c.opens);
        if (io) {
            EXPECT_EQ(SizeOf(io.get()), 0u);
        }
    }
}

TEST(VekOpenTest, ModesOnExistingFileKeepOrEmptyAndPlaceThePosition) {
    TempDir dir;
    const struct {
        open_type mode;
        uint64_t size;
        // Only VEK_OPEN_WRITE empties the file. VEK_OPEN_APPEND keeps its five bytes and starts
        // behind them, at 5.
        uint64_t position;
    } cases[] = {{VEK_OPEN_READ, 5, 0}, {VEK_OPEN_READWRITE, 5, 0}, {VEK_OPEN_WRITE, 0, 0}, {VEK_OPEN_APPEND, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode goes into the name, so each case starts from a fresh file and not from one that
        // an earlier case has emptied.
        const std::string path = dir.write("f" + std::to_string(c.mode), "hello");
        Io io(vek_open(path, c.mode));
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(SizeOf(io.get()), c.size);
        EXPECT_EQ(PositionOf(io.get()), c.position);
    }
}

TEST(VekOpenTest, AppendModeWritesAfterTheOldContents) {
    TempDir dir;
    const std::string path = dir.write("log", "one\n");
    {
        Io io(vek_open(path, VEK_OPEN_APPEND));
        ASSERT_NE(io, nullptr);
        uint32_t written = 0;
        ASSERT_TRUE(vek_write("two\n", 4, &written, io.get()));
        EXPECT_EQ(written, 4u);
    }
    // Read only after the inner scope has closed the handle, so that everything written has
    // reached the file.
    EXPECT_EQ(ReadFileBytes(path), "one\ntwo\n");
}

TEST(VekOpenTest, ReadOnlyOpenRefusesWritesAndReadWriteOpenOverwritesInPlace) {
    TempDir dir;
    const std::string path = dir.write("f", "abcdef");
    {
        Io io(vek_open(path, VEK_OPEN_READ));
        // Starts at 99 so the check below can tell that a failed write sets the count to 0 and
        // does not leave it alone.
        uint32_t written = 99;
        EXPECT_FALSE(vek_write("x", 1, &written, io.get()));
        EXPECT_EQ(written, 0u);
        char buf[4] = {};
        uint32_t got = 0;
        ASSERT_TRUE(vek_read(buf, 3, &got, io.get()));
        EXPECT_EQ(std::string(buf, got), "abc");
        // The count is optional, for reads here and for writes further down.
        EXPECT_TRUE(vek_read(buf, 3, nullptr, io.get()));
    }
    {
        Io io(vek_open(path, VEK_OPEN_READWRITE));
        // Writing two bytes at offset 2 replaces "cd" and leaves the rest, so "abcdef" becomes
        // "abXYef" with its length unchanged.
        ASSERT_TRUE(vek_seek(2, VEK_SEEK_START, io.get()));
        ASSERT_TRUE(vek_write("XY", 2, nullptr, io.get()));
    }
    EXPECT_EQ(ReadFileBytes(path), "abXYef");
}

TEST(VekOpenTest, FoldersAndUnsafePathsDoNotOpen) {
    TempDir dir;
    dir.write("a", "x");
    // A folder must not open in any mode, not even for reading, which some systems would allow.
    EXPECT_EQ(vek_open(dir.path(), VEK_OPEN_READ), nullptr);
    EXPECT_EQ(vek_open(dir.path(), VEK_OPEN_READWRITE), nullptr);
    EXPECT_EQ(vek_open(std::string(), VEK_OPEN_READWRITE), nullptr);
    // An embedded NUL would otherwise open "a" instead.
    EXPECT_EQ(vek_open(dir.file("a") + std::string("\0.txt", 5), VEK_OPEN_READ), nullptr);
    // The length 5 is given because a string built from the literal alone would stop at its
    // leading NUL. The wide overload needs the same check, since its conversion could lose the
    // tail as well.
    EXPECT_EQ(vek_open(Wide(dir.file("a")) + std::wstring(L"\0.txt", 5), VEK_OPEN_READ), nullptr);
    // A lone surrogate has no UTF-8 form; it must not be dropped into "ab".
    EXPECT_EQ(vek_open(Wide(dir.file("a")) + L"\xD800" + L"b", VEK_OPEN_READWRITE), nullptr);
    // The open above may create files, so a path shortened on the way would have shown up here as
    // a new file.
    EXPECT_FALSE(PathExists(dir.file("ab")));
}

TEST(VekOpenTest, WidePathsReachTheDiscAsUtf8) {
    TempDir dir;
    // The wide path is the only one here with a character beyond ASCII. The checks below reach the
    // file once by its UTF-8 bytes and once by this same wide path.
    const std::wstring path = Wide(dir.path()) + L"/caf\u00e9.txt";
    {
        Io io(vek_open(path, VEK_OPEN_WRITE));
        ASSERT_NE(io, nullptr);
        ASSERT_TRUE(vek_write("ok", 2, nullptr, io.get()));
    }
    EXPECT_EQ(ReadFileBytes(dir.file("caf\xC3\xA9.txt")), "ok");
    EXPECT_TRUE(vek_file_exists(path));
}

TEST(VekSeekTest, BeforeTheStartFailsBeyondTheEndSucceeds) {
    TempDir dir;
    Io io(vek_open(dir.write("f", "0123456789"), VEK_OPEN_READWRITE));
    ASSERT_TRUE(vek_seek(4, VEK_SEEK_START, io.get()));
    // 4 - 5 would be -1. The seek fails and leaves the position at 4, which the next check shows.
    EXPECT_FALSE(vek_seek(-5, VEK_SEEK_CURRENT, io.get()));
    EXPECT_EQ(PositionOf(io.get()), 4u);
    // The file has ten bytes, so -10 from the end is just the start and -11 is one too far.
    EXPECT_TRUE(vek_seek(-10, VEK_SEEK_END, io.get()));
    EXPECT_EQ(PositionOf(io.get()), 0u);
    EXPECT_FALSE(vek_seek(-11, VEK_SEEK_END, io.get()));
    // Positions behind the end are allowed: 10 + 5 = 15.
    EXPECT_TRUE(vek_seek(5, VEK_SEEK_END, io.get()));
    EXPECT_EQ(PositionOf(io.get()), 15u);
    // 3 is no known origin, so the call fails instead of falling back to one.
    EXPECT_FALSE(vek_seek(0, static_cast<seek_type>(3), io.get()));
}

TEST(VekTruncateTest, SetsTheSizeAndAlwaysRewinds) {
    TempDir dir;
    const std::string path = dir.write("f", "0123456789");
    {
        Io io(vek_open(path, VEK_OPEN_READWRITE));
        // Moves away from 0 first, otherwise the rewind could not be seen.
        ASSERT_TRUE(vek_seek(7, VEK_SEEK_START, io.get()));
        ASSERT_TRUE(vek_truncate(4, io.get()));
        EXPECT_EQ(SizeOf(io.get()), 4u);
        EXPECT_EQ(PositionOf(io.get()), 0u);
        // Truncating to more than the present size is valid too and grows the file from 4 to 6
        // bytes.
        ASSERT_TRUE(vek_truncate(6, io.get()));
        ASSERT_TRUE(vek_truncate(0, io.get()));
        EXPECT_EQ(SizeOf(io.get()), 0u);
        EXPECT_EQ(PositionOf(io.get()), 0u);
    }
    {
        // A read-only handle cannot change the size, not even for root.
        const std::string kept = dir.write("g", "0123456789");
        Io io(vek_open(kept, VEK_OPEN_READ));
        ASSERT_TRUE(vek_seek(7, VEK_SEEK_START, io.get()));
        EXPECT_FALSE(vek_truncate(2, io.get()));
        // The position goes back to 0 even though the truncation failed, so a caller cannot count
        // on it being kept after an error.
        EXPECT_EQ(PositionOf(io.get()), 0u);
        EXPECT_EQ(SizeOf(io.get()), 10u);
    }
}

TEST(VekFileIOTest, FileExistsOnlyForFiles) {
    TempDir dir;
    // An empty file counts as existing; size plays no part.
    dir.write("file", "");
    dir.mkdir("folder");
    EXPECT_TRUE(VekFileIO::FileExists(dir.file("file")));
    EXPECT_TRUE(VekFileIO::FileExists(Wide(dir.file("file"))));
    EXPECT_FALSE(VekFileIO::FileExists(dir.file("folder")));
    EXPECT_FALSE(VekFileIO::FileExists(Wide(dir.file("folder"))));
    EXPECT_FALSE(VekFileIO::FileExists(dir.file("missing")));
}

TEST(VekFileIOTest, MkDirAcceptsAnExistingFolderButNotAFile) {
    TempDir dir;
    const std::string sub = dir.file("sub");
    EXPECT_TRUE(vek_mkdir(sub));
    // The second call finds the folder already there and still reports success, which lets callers
    // make a folder without asking first.
    EXPECT_TRUE(vek_mkdir(sub));
    VekFileIO::MkDir(sub);
    VekFileIO::MkDir(Wide(sub));
    EXPECT_TRUE(fs::is_directory(sub));
    const std::string file = dir.write("file", "");
    EXPECT_FALSE(vek_mkdir(file));
    EXPECT_THROW_MSG(VekFileIO::MkDir(file), "MkDir failed");
    // Only the last folder of a path is made; missing parents make the call fail.
    EXPECT_THROW_MSG(VekFileIO::MkDir(Wide(dir.file("no/such/parent"))), "MkDir failed");
}

TEST(VekFileIOTest, RmDirRemovesOnlyEmptyFolders) {
    TempDir dir;
    // Writing "full/x" makes the folder too, and the file inside is what stops its removal.
    dir.write("full/x", "");
    dir.mkdir("empty");
    EXPECT_THROW_MSG(VekFileIO::RmDir(dir.file("full")), "RmDir failed");
    EXPECT_THROW_MSG(VekFileIO::RmDir(Wide(dir.file("missing"))), "RmDir failed");
    VekFileIO::RmDir(Wide(dir.file("empty")));
    EXPECT_FALSE(PathExists(dir.file("empty")));
}

TEST(VekFileIOTest, DeleteMessagesDifferBetweenNarrowAndWide) {
    TempDir dir;
    const std::string missing = dir.file("gone.txt");
    EXPECT_THROW_MSG(VekFileIO::Delete(missing), "Delete failed: " + missing);
    // The wide form has no space after the colon and turns the path into UTF-8 for the message.
    // Both texts are fixed here exactly, so making them alike would fail this test.
    EXPECT_THROW_MSG(VekFileIO::Delete(Wide(dir.path()) + L"/\u00e9"), "Delete failed:" + dir.path() + "/\xC3\xA9");
    // Folders are not files.
    dir.mkdir("folder");
    EXPECT_THROW_MSG(VekFileIO::Delete(dir.file("folder")), "Delete failed: " + dir.file("folder"));

    const std::string present = dir.write("here.txt", "x");
    VekFileIO::Delete(Wide(present));
    EXPECT_FALSE(PathExists(present));
}

TEST(VekFileIOTest, MoveTakesTheDestinationFirst) {
    TempDir dir;
    const std::string a = dir.write("a", "payload");
    const std::string b = dir.file("b");
    // The file moves from a to b although b is named first. Swapped arguments would compile just
    // as well, since both have the same type.
    EXPECT_TRUE(vek_move(b, a));
    EXPECT_FALSE(PathExists(a));
    EXPECT_EQ(ReadFileBytes(b), "payload");
    // Moves it back through the class, which keeps the same order, with the wide overload.
    VekFileIO::Move(Wide(a), Wide(b));
    EXPECT_EQ(ReadFileBytes(a), "payload");
    EXPECT_THROW_MSG(VekFileIO::Move(b, dir.file("missing")), "Move failed");
}

TEST(VekFileIOTest, FreeBytesAndCurrentDir) {
    TempDir dir;
    // The real amount differs from machine to machine, so only a value above zero can be expected.
    EXPECT_GT(VekFileIO::GetFreeBytes(dir.path()), 0u);
    EXPECT_GT(VekFileIO::GetFreeBytes(Wide(dir.path())), 0u);
    EXPECT_THROW_MSG(VekFileIO::GetFreeBytes(dir.file("missing")), "Get free space failed");
    EXPECT_EQ(VekFileIO::GetCurrentDir(), fs::current_path().wstring());
}

TEST(VekFileIOTest, ServiceObjectForwardsToTheWideOperations) {
    TempDir dir;
    std::shared_ptr<IVekFileIO> io = VekFileIOFactory::CreateInstance();
    const std::wstring folder = Wide(dir.file("sub"));
    io->MkDir(folder);
    // The folder exists, but FileExists answers for files only.
    EXPECT_FALSE(io->FileExists(folder));
    EXPECT_GT(io->GetFreeBytes(folder), 0u);
    io->RmDir(folder);
    // The folder went in the call before, so the same call now has nothing to remove.
    EXPECT_THROW_MSG(io->RmDir(folder), "RmDir failed");
    // The message without a space after the colon shows that the service goes through the wide
    // overload.
    EXPECT_THROW_MSG(io->Delete(folder), "Delete failed:" + dir.file("sub"));
    const std::string file = dir.write("f", "");
    EXPECT_TRUE(io->FileExists(Wide(file)));
    io->Delete(Wide(file));
    EXPECT_FALSE(PathExists(file));
}

TEST(VekFileFinderTest, EmptyOrMissingFoldersGiveNothing) {
    TempDir dir;
    auto finder = VekFileFinderFactory::CreateInstance();
    // Asking for the next entry before any search was started gives null.
    EXPECT_EQ(finder->NextFileFind(), nullptr);
    // Has to run while the folder is still empty, before the last check writes a file into it. The
    // entries "." and ".." that systems list must not be reported.
    EXPECT_EQ(finder->StartFileFind(Wide(dir.path())), nullptr);
    EXPECT_EQ(finder->StartFileFind(Wide(dir.file("missing"))), nullptr);
    EXPECT_EQ(finder->NextFileFind(), nullptr);
    // The path of a file is no folder to search, so it gives nothing instead of the file itself.
    EXPECT_EQ(finder->StartFileFind(Wide(dir.write("file", "x"))), nullptr);
}

TEST(VekFileFinderTest, OneFileThenNothing) {
    TempDir dir;
    dir.write("only.ldimg", "x");
    auto finder = VekFileFinder::GetInstance();
    auto first = finder->StartFileFind(Wide(dir.path()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), L"only.ldimg");
    EXPECT_FALSE(first->IsDirectory());
    EXPECT_EQ(finder->NextFileFind(), nullptr);
    // Asked once more after the end, the finder keeps answering null and does not start over.
    EXPECT_EQ(finder->NextFileFind(), nullptr);
}

TEST(VekFileFinderTest, StartingAgainAbandonsTheOpenSearch) {
    TempDir dir;
    dir.write("one/x", "");
    dir.write("one/y", "");
    dir.write("two/z", "");
    auto finder = VekFileFinderFactory::CreateInstance();
    // "one" holds two files, so one of them is still to come when the next search starts.
    ASSERT_NE(finder->StartFileFind(Wide(dir.file("one"))), nullptr);
    auto z = finder->StartFileFind(Wide(dir.file("two")));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->GetName(), L"z");
    // A file left over from "one" would appear here if the first search were still running.
    EXPECT_EQ(finder->NextFileFind(), nullptr);
    // A failed start leaves no search behind.
    ASSERT_NE(finder->StartFileFind(Wide(dir.file("one"))), nullptr);
    EXPECT_EQ(finder->StartFileFind(Wide(dir.file("missing"))), nullptr);
    EXPECT_EQ(finder->NextFileFind(), nullptr);
}

}  // namespace
