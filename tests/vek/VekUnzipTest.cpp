/*
 * Checks reading, testing and extracting zip archives against real files on disk. Tests build an
 * archive with Python or the zip command, open it through VekUnzip, its factory or the
 * non-throwing vek_unzip, and compare the outcome with known bytes, exact error texts or the tree
 * the unzip command makes. Each fixture test has its own temporary folder, which holds the
 * archives as well as the extracted files. Several tests put a harmless member first in the
 * archive, so that work begun before all members were checked would show on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Matchers.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "vek/VekUnzip.h"
#include "vek/VekUnzipFactory.h"
#include "vek/vek_unzip.h"
#include "vek/vek_zip.h"
#include "vek/vekm_utf8.h"

namespace {

using korvid_test::ListTree;
using korvid_test::MakeZipCommand;
using korvid_test::MakeZipPython;
using korvid_test::PathExists;
using korvid_test::ReadFileBytes;
using korvid_test::ZipMember;
namespace fs = std::filesystem;

std::wstring W(const std::string& s) { return vekm::str_conv(s); }

std::string AsString(const vek_buf& b) {
    return std::string(reinterpret_cast<const char*>(b.data_const()), b.size());
}

// Compressible but not trivial, and larger than one 100000-byte block.
std::string BigData(size_t size) {
    std::string s;
    // The product wraps modulo 2^32, so the records run "record 0", "record 2654435761", "record
    // 1013904226" and are the same on every run. The last record may overshoot the size; the
    // resize cuts it.
    for (uint32_t i = 0; s.size() < size; ++i) s += "record " + std::to_string(i * 2654435761u) + "\n";
    s.resize(size);
    return s;
}

class VekUnzipTest : public ::testing::Test {
protected:
    std::string Zip(const std::string& name, const std::vector<ZipMember>& members) {
        std::string path = dir_.file(name);
        MakeZipPython(path, members);
        return path;
    }

    // Offset of the first member's data, from its local header.
    static size_t FirstDataOffset(const std::string& zip) {
        // Each byte goes through uint8_t first, since a plain char above 0x7F may be negative and
        // would spoil the upper bits of the sum.
        auto le16 = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
        // A local header has 30 fixed bytes, then the name and the extra field, whose lengths
        // stand at 26 and 28. For "bad.bin" without an extra field that gives 30 + 7 + 0 = 37. It
        // holds only for the member at the very start of the archive.
        return 30 + le16(26) + le16(28);
    }

    korvid_test::TempDir dir_;
};

TEST_F(VekUnzipTest, OpeningSomethingThatIsNoArchiveFails) {
    std::string text = dir_.write("notes.txt", "this is not a zip archive\n");
    std::string missing = dir_.file("missing.zip");
    for (const auto& path : {text, missing}) {
        SCOPED_TRACE(path);
        // The same text is expected for a file that is no archive and for one that does not exist,
        // whichever of the two creators is used.
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(W(path)), "Opening zip file failed : " + path);
        EXPECT_THROW_MSG(VekUnzipFactory::CreateInstance(W(path)), "Opening zip file failed : " + path);
    }
}

TEST_F(VekUnzipTest, ReadFileFindsMembersWithoutRegardToCase) {
    std::string big = BigData(300000);
    // The false in the last member turns compression off, so both a deflated and a stored member
    // are read. The 300000 bytes make exactly three blocks of 100000, which puts the end of the
    // data on a block boundary.
    std::string path = Zip("a.zip", {{"Korvid/", ""}, {"Korvid/Data.BIN", big}, {"notes.txt", "hello", false}});
    auto zip = VekUnzipFactory::CreateInstance(W(path));
    EXPECT_EQ(big, AsString(zip->ReadFile("korvid/data.bin")));
    EXPECT_EQ("hello", AsString(zip->ReadFile("NOTES.TXT")));
    EXPECT_EQ("hello", AsString(zip->ReadFile("notes.txt")));
    EXPECT_THROW_MSG(zip->ReadFile("missing.txt"), "ReadFile failed");
    // A name that is only the beginning of a member's name must not match it.
    EXPECT_THROW_MSG(zip->ReadFile("notes.tx"), "ReadFile failed");
    EXPECT_NO_THROW(zip->TestAll(nullptr));
}

TEST_F(VekUnzipTest, ExtractionMatchesUnzipForArchivesOfTheZipCommand) {
    dir_.write("src/korvid/a.bin", BigData(250000));
    dir_.write("src/korvid/sub/b.txt", "bee\n");
    // An empty file and an empty folder leave no data behind them, so only the tree comparison
    // below shows whether they were extracted.
    dir_.write("src/top.txt", "");
    dir_.mkdir("src/disc");
    // The option -0 makes zip store the files without compression; the archives are otherwise
    // built from the same folder.
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {{"deflated", {}}, {"stored", {"-0"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = dir_.file(std::string(c.name) + ".zip");
        MakeZipCommand(dir_.file("src"), archive, c.options);
        std::string ours = dir_.file(std::string("ours-") + c.name);
        std::string theirs = dir_.file(std::string("theirs-") + c.name);

        auto zip = VekUnzip::CreateInstance(W(archive));
        EXPECT_NO_THROW(zip->TestAll(nullptr));
        zip->ExtractAll(W(ours), nullptr);
        ASSERT_EQ(0u, korvid_test::UnzipCommand(archive, theirs));
        EXPECT_EQ(ListTree(theirs), ListTree(ours));
        // Comparing with the source as well catches an error that unzip and this extractor would
        // share.
        EXPECT_EQ(ListTree(dir_.file("src")), ListTree(ours));
    }
}

TEST_F(VekUnzipTest, MissingFolderEntriesAreMadeAsUnzipDoes) {
    // The archive has no entries for "a/" or "a/b/", so the extractor must make them from the file
    // names. "e/" is the opposite case, a folder entry with no file in it.
    std::string path = Zip("nodirs.zip", {{"a/b/c.txt", "deep"}, {"a/d.txt", "flat", false}, {"e/", ""}});
    std::string ours = dir_.file("ours"), theirs = dir_.file("theirs");
    VekUnzip::CreateInstance(W(path))->ExtractAll(W(ours), nullptr);
    ASSERT_EQ(0u, korvid_test::UnzipCommand(path, theirs));
    EXPECT_EQ(ListTree(theirs), ListTree(ours));
    EXPECT_EQ("deep", ReadFileBytes(ours + "/a/b/c.txt"));
}

TEST_F(VekUnzipTest, ExtractingAgainReplacesLongerAndReadOnlyFiles) {
    std::string path = Zip("k.zip", {{"korvid/", ""}, {"korvid/a.bin", "new"}, {"korvid/b.bin", "bee", false}});
    std::string out = dir_.mkdir("drive");
    dir_.write("drive/korvid/a.bin", "a much longer old content that must not survive");
    // With mode 0444 the old file cannot simply be opened for writing by an ordinary user, yet
    // extraction has to replace it.
    ASSERT_EQ(0, chmod(dir_.file("drive/korvid/a.bin").c_str(), 0444));
    auto zip = VekUnzip::CreateInstance(W(path));
    // The second round runs the same open archive over the files the first one made, so extraction
    // must leave the archive usable and accept its own output as a target.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        zip->ExtractAll(W(out), nullptr);
        EXPECT_EQ("new", ReadFileBytes(out + "/korvid/a.bin"));
        EXPECT_EQ("bee", ReadFileBytes(out + "/korvid/b.bin"));
    }
}

TEST_F(VekUnzipTest, WideFolderNameIsUtf8OnDisk) {
    std::string path = Zip("w.zip", {{"x.txt", "x"}});
    VekUnzip::CreateInstance(W(path))->ExtractAll(W(dir_.path()) + L"/caf\u00e9", nullptr);
    // U+00E9 becomes the two bytes C3 A9 in UTF-8. The slash after \xA9 also ends the escape,
    // which would otherwise take in any hex digits that follow.
    EXPECT_EQ("x", ReadFileBytes(dir_.file("caf\xC3\xA9/x.txt")));
}

TEST_F(VekUnzipTest, EmptyArchiveTestsAndExtractsToNothing) {
    std::string path = Zip("empty.zip", {});
    auto zip = VekUnzip::CreateInstance(W(path));
    EXPECT_NO_THROW(zip->TestAll(nullptr));
    std::string out = dir_.file("out");
    EXPECT_NO_THROW(zip->ExtractAll(W(out), nullptr));
    // The target folder is made even though there is no member to put into it.
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_THROW_MSG(zip->ReadFile("anything"), "ReadFile failed");
}

TEST_F(VekUnzipTest, DamagedMemberFailsEveryReader) {
    struct Case {
        const char* name;
        bool deflate;
    } cases[] = {
        // 0xFF opens a deflate block of the reserved type: the decompressor fails.
        {"deflated", true},
        // Stored bytes decompress whatever they are; only the CRC notices.
        {"stored", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged member comes first because FirstDataOffset reads only the header at the
        // start of the file. "ok.txt" behind it shows that damage to one member does not stop the
        // others from being read.
        std::string path = Zip(std::string(c.name) + ".zip", {{"bad.bin", BigData(5000), c.deflate}, {"ok.txt", "ok"}});
        std::string bytes = ReadFileBytes(path);
        // Deflated data is damaged at its first byte, where the block type stands. Stored data is
        // damaged 100 bytes in, well inside the 5000.
        size_t at = FirstDataOffset(bytes) + (c.deflate ? 0 : 100);
        // XOR with 0x55 changes the byte whatever its value, so the stored case can never write
        // back what was there.
        bytes[at] = c.deflate ? '\xFF' : static_cast<char>(bytes[at] ^ 0x55);
        dir_.write(std::string(c.name) + ".zip", bytes);

        auto zip = VekUnzip::CreateInstance(W(path));
        EXPECT_THROW_MSG(zip->TestAll(nullptr), "Archive has one more errors");
        EXPECT_THROW_MSG(zip->ReadFile("bad.bin"), "ReadFile failed");
        EXPECT_EQ("ok", AsString(zip->ReadFile("ok.txt")));
        EXPECT_THROW_MSG(zip->ExtractAll(W(dir_.file(std::string("out-") + c.name)), nullptr),
                         "Error reading from .zip file. It may be corrupt.");
    }
}

TEST_F(VekUnzipTest, NamesLeavingTheFolderAreRefusedBeforeAnythingIsTouched) {
    std::string absolute = dir_.file("abs-evil.txt");
    // Seen from the "out" folder, the names with ".." lead to evil.txt in the fixture's folder,
    // and the absolute name lies there too. That is why the checks below look in just those two
    // places.
    const std::string names[] = {"../evil.txt", "a/../../evil.txt", "..", absolute, "a\\..\\..\\evil.txt",
                                 "C:/evil.txt"};
    int n = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::string path = Zip("evil" + std::to_string(n) + ".zip", {{"first.txt", "x"}, {name, "evil"}});
        // n is raised only here, after the archive's name was built, so archive and output folder
        // share a number.
        std::string out = dir_.file("out" + std::to_string(n++));
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(W(path))->ExtractAll(W(out), nullptr),
                         "Unsafe filename inside .zip file: " + name);
        // "first.txt" is harmless and comes first, so a missing output folder proves that the
        // names were checked before anything was made.
        EXPECT_FALSE(PathExists(out));
        EXPECT_FALSE(PathExists(dir_.file("evil.txt")));
        EXPECT_FALSE(PathExists(absolute));
        // unzip keeps such a member inside the folder too (with a warning).
        korvid_test::UnzipCommand(path, dir_.file("unzip-out"));
        EXPECT_FALSE(PathExists(dir_.file("evil.txt")));
        EXPECT_FALSE(PathExists(absolute));
    }
}

TEST(VekZipNames, OnlyNamesInsideTheFolderAreSafe) {
    // Only a whole path part of ".." counts: "..a/b", "a/b.." and "a/.../b" pass, while "a/../b"
    // is refused although it would end up inside the folder. "/" alone passes but "/etc/x" does
    // not. Backslashes, drive letters and the empty name are refused on every platform.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true},         {"a/b/c.txt", true},  {"./a", true},        {"a..b", true},
        {"..a/b", true},         {"a/.../b", true},    {"a/b..", true},      {"/", true},
        {"korvid/", true},       {"../a", false},      {"a/../b", false},    {"a/..", false},
        {"..", false},           {"/etc/x", false},    {"a\\b", false},      {"C:x", false},
        {"z:/x", false},         {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.safe, vek_zip_name_is_safe(c.name));
    }
}

TEST_F(VekUnzipTest, UnwritableTargetStopsBeforeAnyFileIsTruncated) {
    std::string out = dir_.mkdir("out");
    dir_.write("out/keep.txt", "old");
    // Each entry blocks one member in its own way: a folder lies where the file blocked.txt should
    // go, and plainfile is a file where the member "plainfile/" wants a folder.
    dir_.mkdir("out/blocked.txt");
    dir_.write("out/plainfile", "old");
    struct Case {
        std::string member;
        std::string message;
    } cases[] = {
        {"blocked.txt", "Unable to obtain write access to " + out + "/blocked.txt"},
        {"plainfile/", "MkDir failed"},
        {"", "Empty filename inside .zip file"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // keep.txt comes before the failing member, so an extractor that wrote as it went would
        // already have replaced "old" when it met the failure.
        std::string path = Zip("u" + std::to_string(n++) + ".zip", {{"keep.txt", "new"}, {c.member, "x"}});
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(W(path))->ExtractAll(W(out), nullptr), c.message);
        EXPECT_EQ("old", ReadFileBytes(out + "/keep.txt"));
    }
}

TEST_F(VekUnzipTest, ReadOnlyTargetFolder) {
    std::string out = dir_.mkdir("locked");
    ASSERT_EQ(0, chmod(out.c_str(), 0555));
    {
        // A user such as root may write despite mode 0555. Extraction would then succeed, so the
        // test is skipped rather than failed.
        std::ofstream probe(out + "/probe");
        if (probe.is_open()) GTEST_SKIP() << "running with rights that ignore read-only folders";
    }
    std::string path = Zip("r.zip", {{"new.txt", "x"}});
    EXPECT_THROW_MSG(VekUnzip::CreateInstance(W(path))->ExtractAll(W(out), nullptr),
                     "Unable to obtain write access to " + out + "/new.txt");
}

TEST_F(VekUnzipTest, NonThrowingReaderReportsTheSame) {
    vek_unzip z;
    // Closing an object that never opened anything succeeds, while reading and testing without an
    // open archive answer false.
    EXPECT_EQ(0, z.close());
    EXPECT_FALSE(z.open(W(dir_.file("missing.zip"))));
    vek_buf buf;
    EXPECT_FALSE(z.read_file("x", buf));
    EXPECT_FALSE(z.test_all(nullptr));

    std::string good = Zip("g.zip", {{"Dir/", ""}, {"Dir/X.txt", "ex"}});
    std::string evil = Zip("e.zip", {{"../x", "ex"}});
    ASSERT_TRUE(z.open(W(evil)));
    std::string error;
    EXPECT_FALSE(z.extract_all(dir_.file("e"), error, nullptr));
    EXPECT_EQ("Unsafe filename inside .zip file: ../x", error);

    // The archive opened before is still open here; open has to let go of it and serve the new
    // one.
    ASSERT_TRUE(z.open(W(good)));
    EXPECT_TRUE(z.read_file("dir/x.txt", buf));
    EXPECT_EQ("ex", AsString(buf));
    EXPECT_TRUE(z.test_all(nullptr));
    EXPECT_TRUE(z.extract_all(dir_.file("g"), error, nullptr));
    // The string still held the message of the refused archive, so success must overwrite it and
    // not just leave it alone.
    EXPECT_EQ("(no error)", error);
    // read_file ignores case, but the file on disk keeps the spelling of the archive.
    EXPECT_EQ("ex", ReadFileBytes(dir_.file("g/Dir/X.txt")));
    EXPECT_EQ(0, z.close());
}

}  // namespace
