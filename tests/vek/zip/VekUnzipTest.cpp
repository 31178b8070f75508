// Zip extraction and reading, alike on every platform; what only POSIX
// systems have (modes, pipes, links, the open-file limit) is in
// VekUnzipTest_posix.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "support/Matchers.h"
#include "support/TempDir.h"
#include "UnzipTestData.h"
#include "support/ZipFixture.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/zip/VekUnzip.h"
#include "vek/zip/VekUnzipFactory.h"
#include "vek/zip/vek_unzip.h"
#include "vek/zip/vek_zip.h"
#include "vek/text/vekm_utf8.h"

namespace {

using namespace korvid_test;
namespace fs = std::filesystem;

// Reads a little-endian number of up to four bytes by starting at the highest one: 34 12 gives
// 0x12, then 0x12 << 8 | 0x34 = 0x1234. Without the uint8_t cast a byte above 0x7F could be
// sign-extended and spoil the higher bits.
uint32_t Le(const std::string& z, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(z[at + i]);
    return v;
}

// Adds to the uncompressed size that the first central directory entry keeps
// in its zip64 field (where `zip -fz` puts it).
void AddToZip64UncompressedSize(std::string& zip, uint64_t more) {
    size_t entry = zip.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(std::string::npos, entry);
    // All ones in the 32-bit size means that the real size is in the zip64 field. A failing ASSERT
    // returns from the function, which works because it returns void.
    ASSERT_EQ(0xFFFFFFFFu, Le(zip, entry + 24, 4)) << "no zip64 size in the central directory";
    // The fixed part of the entry is 46 bytes, then come the name (length at 28) and the extra
    // fields (length at 30).
    size_t extra = entry + 46 + Le(zip, entry + 28, 2);
    size_t end = extra + Le(zip, entry + 30, 2);
    while (extra + 4 <= end && Le(zip, extra, 2) != 1) extra += 4 + Le(zip, extra + 2, 2);
    // Each extra field is a two-byte id, a two-byte length and its data. The search may have run
    // out, so the four header bytes and the eight-byte size must still fit before end.
    ASSERT_LT(extra + 12, end + 1) << "no zip64 field";
    uint64_t size = Le(zip, extra + 4, 4) | uint64_t(Le(zip, extra + 8, 4)) << 32;
    size += more;
    // Written back low byte first over the same eight bytes, so no offset in the archive moves.
    for (int i = 0; i < 8; ++i) zip[extra + 4 + i] = static_cast<char>(size >> (8 * i));
}

class VekUnzipTest : public korvid_test::UnzipFixture {};

TEST_F(VekUnzipTest, OpeningSomethingThatIsNoArchiveFails) {
    std::string text = dir_.write("notes.txt", "this is not a zip archive\n");
    std::string missing = dir_.file("missing.zip");
    // A file of another kind and a path with no file give the same message, both from the class
    // and from the factory.
    for (const auto& path : {text, missing}) {
        SCOPED_TRACE(path);
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(Wide(path)), "Opening zip file failed : " + path);
        EXPECT_THROW_MSG(VekUnzipFactory::CreateInstance(Wide(path)), "Opening zip file failed : " + path);
    }
}

TEST_F(VekUnzipTest, ReadFileFindsMembersWithoutRegardToCase) {
    std::string big = BigData(300000);
    std::string path =
        Zip("a.zip", {{"Korvid/", ""}, {"Korvid/Data.BIN", big}, {"notes.txt", "hello", false}, {kLongName, "long"}});
    auto zip = VekUnzipFactory::CreateInstance(Wide(path));
    EXPECT_EQ("long", AsString(zip->ReadFile(Upper(kLongName))));
    EXPECT_EQ(big, AsString(zip->ReadFile("korvid/data.bin")));
    EXPECT_EQ("hello", AsString(zip->ReadFile("NOTES.TXT")));
    EXPECT_EQ("hello", AsString(zip->ReadFile("notes.txt")));
    EXPECT_THROW_MSG(zip->ReadFile("missing.txt"), "ReadFile failed");
    EXPECT_THROW_MSG(zip->ReadFile("notes.tx"), "ReadFile failed");
    EXPECT_NO_THROW(zip->TestAll(nullptr));
}

// Damage that a decompressor does not notice by itself, inside archives
// whose sizes are recorded in zip64 fields.
TEST_F(VekUnzipTest, DamagedZip64MemberFailsEveryReader) {
    dir_.write("src/bad.bin", BigData(300000));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // Changes the archive's bytes; data is where the member's data starts.
        void (*damage)(std::string& zip, size_t data);
        bool unzipNotices;
    } cases[] = {
        {"deflate stream broken", {"-fz"}, [](std::string& zip, size_t data) { zip[data] = '\xFF'; }, true},
        {"stored byte flipped", {"-0", "-fz"}, [](std::string& zip, size_t data) { zip[data + 1000] ^= 0x55; }, true},
        // The data decompresses cleanly but ends before the recorded length:
        // only counting the bytes shows it (unzip goes by the local header).
        {"recorded length too long",
         {"-fz"},
         [](std::string& zip, size_t) { AddToZip64UncompressedSize(zip, 1000); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.file(std::string(c.name) + ".zip");
        MakeZipCommand(dir_.file("src"), path, c.options);
        std::string bytes = ReadFileBytes(path);
        // Works on the archive in memory; the bytes then replace the file under the same path, so
        // the damage is in place before it is opened.
        c.damage(bytes, FirstDataOffset(bytes));
        dir_.write(std::string(c.name) + ".zip", bytes);

        // Opening succeeds because the central directory can still be parsed; the damage comes to
        // light when member data is read.
        auto zip = VekUnzip::CreateInstance(Wide(path));
        EXPECT_THROW_MSG(zip->TestAll(nullptr), "Archive has one more errors");
        EXPECT_THROW_MSG(zip->ReadFile("bad.bin"), "ReadFile failed");
        EXPECT_THROW_MSG(zip->ExtractAll(Wide(dir_.file(std::string("out-") + c.name)), nullptr),
                         "Error reading from .zip file. It may be corrupt.");
        // unzip does not accept these bytes either.
        if (c.unzipNotices) {
            EXPECT_NE(0u, korvid_test::RunCommand({"/usr/bin/unzip", "-t", "-q", path}).exit_code);
        }
    }
}

// Members that only a method we cannot decompress (or a password) would
// give: refused as members that cannot be opened, before any file is touched.
TEST_F(VekUnzipTest, MembersThatCannotBeDecompressedFailBeforeAnyFileIsWritten) {
    dir_.write("src/a.txt", BigData(200000));
    dir_.write("src/b.txt", "bee");
    const std::string kOpenError = "Unable to open file within .zip file, or else cannot truncate open target file.";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool bReadable;  // b.txt alone is stored plainly and reads fine
    } cases[] = {
        {"bzip2 by zip",
         [&](const std::string& path) {
             // Three bytes gain nothing from compression, so zip stores b.txt and it stays
             // readable.
             MakeZipCommand(dir_.file("src"), path, {"-Z", "bzip2"});
         },
         true},
        {"encrypted by zip",
         [&](const std::string& path) {
             // The password covers both members, stored or not, so b.txt is unreadable too.
             MakeZipCommand(dir_.file("src"), path, {"-P", "secret"});
         },
         false},
        {"lzma by python",
         [&](const std::string& path) {
             ZipMember lzma{"a.txt", BigData(200000)};
             lzma.method = 14;
             // b.txt comes first: an extraction that wrote as it went would replace it before it
             // met a.txt.
             MakeZipPython(path, {{"b.txt", "bee", false}, lzma});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.file(std::string(c.name) + ".zip");
        c.make(path);
        std::string out = dir_.file(std::string("out-") + c.name);
        // Two targets show that nothing was written: one holds old files that must keep their
        // content, the other does not exist yet and must not gain either file.
        dir_.write(std::string("out-") + c.name + "/a.txt", "old a");
        dir_.write(std::string("out-") + c.name + "/b.txt", "old b");
        std::string fresh = dir_.file(std::string("fresh-") + c.name);

        auto zip = VekUnzip::CreateInstance(Wide(path));
        EXPECT_THROW_MSG(zip->TestAll(nullptr), "Archive has one more errors");
        EXPECT_THROW_MSG(zip->ReadFile("a.txt"), "ReadFile failed");
        if (c.bReadable) {
            EXPECT_EQ("bee", AsString(zip->ReadFile("b.txt")));
        } else {
            EXPECT_THROW_MSG(zip->ReadFile("b.txt"), "ReadFile failed");
        }
        // The failing member has to be found before the first target is opened, because opening a
        // target for writing with truncation would already empty the old file.
        EXPECT_THROW_MSG(zip->ExtractAll(Wide(out), nullptr), kOpenError);
        EXPECT_EQ("old a", ReadFileBytes(out + "/a.txt"));
        EXPECT_EQ("old b", ReadFileBytes(out + "/b.txt"));
        EXPECT_THROW_MSG(zip->ExtractAll(Wide(fresh), nullptr), kOpenError);
        EXPECT_FALSE(PathExists(fresh + "/a.txt"));
        EXPECT_FALSE(PathExists(fresh + "/b.txt"));
    }
}

TEST_F(VekUnzipTest, MissingFolderEntriesAreMadeAsUnzipDoes) {
    // a/ and a/b/ have no entries of their own and must be made from the member paths, while e/
    // has one and stays an empty folder. The tree made by unzip is the yardstick.
    std::string path = Zip("nodirs.zip", {{"a/b/c.txt", "deep"}, {"a/d.txt", "flat", false}, {"e/", ""}});
    std::string ours = dir_.file("ours"), theirs = dir_.file("theirs");
    VekUnzip::CreateInstance(Wide(path))->ExtractAll(Wide(ours), nullptr);
    ASSERT_EQ(0u, korvid_test::UnzipCommand(path, theirs));
    EXPECT_EQ(ListTree(theirs), ListTree(ours));
    EXPECT_EQ("deep", ReadFileBytes(ours + "/a/b/c.txt"));
}

TEST_F(VekUnzipTest, ExtractingAgainReplacesLongerAndReadOnlyFiles) {
    std::string path = Zip("k.zip", {{"korvid/", ""}, {"korvid/a.bin", "new"}, {"korvid/b.bin", "bee", false}});
    std::string out = dir_.mkdir("drive");
    // Longer than the new content, so without truncation its tail would still follow the three new
    // bytes.
    dir_.write("drive/korvid/a.bin", "a much longer old content that must not survive");
    // Mode 0444 makes a plain open for writing fail for an ordinary user, so the read-only file
    // has to be dealt with first.
    ASSERT_EQ(0, chmod(dir_.file("drive/korvid/a.bin").c_str(), 0444));
    auto zip = VekUnzip::CreateInstance(Wide(path));
    // The second round writes over the files of the first with the same open archive, so
    // extraction must leave the object reusable.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        zip->ExtractAll(Wide(out), nullptr);
        EXPECT_EQ("new", ReadFileBytes(out + "/korvid/a.bin"));
        EXPECT_EQ("bee", ReadFileBytes(out + "/korvid/b.bin"));
    }
}

TEST_F(VekUnzipTest, WideFolderNameIsUtf8OnDisk) {
    std::string path = Zip("w.zip", {{"x.txt", "x"}});
    VekUnzip::CreateInstance(Wide(path))->ExtractAll(Wide(dir_.path()) + L"/caf\u00e9", nullptr);
    EXPECT_EQ("x", ReadFileBytes(dir_.file("caf\xC3\xA9/x.txt")));
}

TEST_F(VekUnzipTest, EmptyArchiveTestsAndExtractsToNothing) {
    std::string path = Zip("empty.zip", {});
    auto zip = VekUnzip::CreateInstance(Wide(path));
    EXPECT_NO_THROW(zip->TestAll(nullptr));
    // Not made beforehand: ExtractAll creates the target folder even when there is no member to
    // put in it.
    std::string out = dir_.file("out");
    EXPECT_NO_THROW(zip->ExtractAll(Wide(out), nullptr));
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
        std::string path = Zip(std::string(c.name) + ".zip", {{"bad.bin", BigData(5000), c.deflate}, {"ok.txt", "ok"}});
        std::string bytes = ReadFileBytes(path);
        // The block type sits in the first byte of a deflate stream: the low three bits of 0xFF
        // are a set final flag and type 3. For stored data, byte 100 is well inside the 5000.
        size_t at = FirstDataOffset(bytes) + (c.deflate ? 0 : 100);
        // XOR with a nonzero value changes the byte whatever it was, so the CRC cannot match.
        bytes[at] = c.deflate ? '\xFF' : static_cast<char>(bytes[at] ^ 0x55);
        dir_.write(std::string(c.name) + ".zip", bytes);

        auto zip = VekUnzip::CreateInstance(Wide(path));
        EXPECT_THROW_MSG(zip->TestAll(nullptr), "Archive has one more errors");
        EXPECT_THROW_MSG(zip->ReadFile("bad.bin"), "ReadFile failed");
        // The failed read before it must not disturb later reads through the same object.
        EXPECT_EQ("ok", AsString(zip->ReadFile("ok.txt")));
        EXPECT_THROW_MSG(zip->ExtractAll(Wide(dir_.file(std::string("out-") + c.name)), nullptr),
                         "Error reading from .zip file. It may be corrupt.");
    }
}

TEST_F(VekUnzipTest, NamesLeavingTheFolderAreRefusedBeforeAnythingIsTouched) {
    // Points into the temporary folder, so an escape through an absolute name would show up where
    // the test looks.
    std::string absolute = dir_.file("abs-evil.txt");
    const std::string names[] = {"../evil.txt", "a/../../evil.txt",    "..",
                                 absolute,      "a\\..\\..\\evil.txt", "C:/evil.txt"};
    int n = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // first.txt is harmless and comes first; since out must not exist afterwards, names have
        // to be checked before anything is made.
        std::string path = Zip("evil" + std::to_string(n) + ".zip", {{"first.txt", "x"}, {name, "evil"}});
        std::string out = dir_.file("out" + std::to_string(n++));
        EXPECT_THROW_MSG(VekUnzip::CreateInstance(Wide(path))->ExtractAll(Wide(out), nullptr),
                         "Unsafe filename inside .zip file: " + name);
        EXPECT_FALSE(PathExists(out));
        EXPECT_FALSE(PathExists(dir_.file("evil.txt")));
        EXPECT_FALSE(PathExists(absolute));
        // unzip keeps such a member inside the folder too (with a warning).
        korvid_test::UnzipCommand(path, dir_.file("unzip-out"));
        EXPECT_FALSE(PathExists(dir_.file("evil.txt")));
        EXPECT_FALSE(PathExists(absolute));
    }
}

// Two dots count only as a whole path part: a/../b is refused, while a..b, ..a/b and a/.../b pass.
// Also refused are a backslash, a drive letter with colon, the empty name and /etc/x, although a
// lone / passes.
TEST(VekZipNames, OnlyNamesInsideTheFolderAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true}, {"a/b/c.txt", true}, {"./a", true},     {"a..b", true},  {"..a/b", true},   {"a/.../b", true},
        {"a/b..", true}, {"/", true},         {"korvid/", true}, {"../a", false}, {"a/../b", false}, {"a/..", false},
        {"..", false},   {"/etc/x", false},   {"a\\b", false},   {"C:x", false},  {"z:/x", false},   {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.safe, vek_zip_name_is_safe(c.name));
    }
}

TEST_F(VekUnzipTest, ReadOnlyTargetFolder) {
    std::string out = dir_.mkdir("locked");
    ASSERT_EQ(0, chmod(out.c_str(), 0555));
    {
        // Root, for one, can write despite mode 0555, and the test would then prove nothing. The
        // block closes the probe again before the archive is made.
        std::ofstream probe(out + "/probe");
        if (probe.is_open()) GTEST_SKIP() << "running with rights that ignore read-only folders";
    }
    std::string path = Zip("r.zip", {{"new.txt", "x"}});
    EXPECT_THROW_MSG(VekUnzip::CreateInstance(Wide(path))->ExtractAll(Wide(out), nullptr),
                     "Unable to obtain write access to " + out + "/new.txt");
}

TEST_F(VekUnzipTest, NonThrowingReaderReportsTheSame) {
    vek_unzip z;
    // An object that has opened nothing can be closed, and its read and test calls return false
    // instead of throwing.
    EXPECT_EQ(0, z.close());
    EXPECT_FALSE(z.open(Wide(dir_.file("missing.zip"))));
    vek_buf buf;
    EXPECT_FALSE(z.read_file("x", buf));
    EXPECT_FALSE(z.test_all(nullptr));

    std::string good = Zip("g.zip", {{"Dir/", ""}, {"Dir/X.txt", "ex"}});
    std::string evil = Zip("e.zip", {{"../x", "ex"}});
    ASSERT_TRUE(z.open(Wide(evil)));
    // extract_all fills this on both outcomes: the refusal here, and (no error) after the later
    // success, which replaces the older text.
    std::string error;
    EXPECT_FALSE(z.extract_all(dir_.file("e"), error, nullptr));
    EXPECT_EQ("Unsafe filename inside .zip file: ../x", error);

    ASSERT_TRUE(z.open(Wide(good)));
    EXPECT_TRUE(z.read_file("dir/x.txt", buf));
    EXPECT_EQ("ex", AsString(buf));
    EXPECT_TRUE(z.test_all(nullptr));
    EXPECT_TRUE(z.extract_all(dir_.file("g"), error, nullptr));
    EXPECT_EQ("(no error)", error);
    // The lookup ignores case, but the file is written under the case stored in the archive.
    EXPECT_EQ("ex", ReadFileBytes(dir_.file("g/Dir/X.txt")));
    EXPECT_EQ(0, z.close());
}

}  // namespace
