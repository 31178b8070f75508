// The resume record, and the updater resuming, bounding and cleaning up its
// archive downloads against a real local server over real cache files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "updater/DownloadResume.h"
#include "updater/Downloader.h"
#include "updater/UpdaterFixture.h"
#include "vek/text/vekm_bytes.h"

namespace korvid_test {
namespace {

// Checks the text form of DownloadResume by itself, then drives a whole updater through
// UpdaterHarness. The fixture offers one launcher archive whose first answer can be cut short,
// which leaves a partial archive and a .resume record in the cache. h.NewRun() then plays the next
// start of the program, and h.downloads.options shows what that run asked for. Tests think until a
// status appears and only then look at the cache files, because each tick can change or remove
// them.
const char kRecordText[] = "url http://h/files/a.zip\nlength 300\nsha512 abc\nvalidator \"v1\"\n";

TEST(DownloadResumeRecordTest, ParsesExactlyWhatItWrites) {
    DownloadResume record;
    record.url = "http://h/files/a.zip";
    record.length = 300;
    record.sha512 = "abc";
    record.validator = "\"v1\"";
    EXPECT_EQ(record.Serialize(), kRecordText);

    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    // The layout is strict: four lines in a fixed order, each closed by a line end. The date row
    // has spaces and colons in its value and must still parse, while each rejected row breaks one
    // rule.
    const Case cases[] = {
        {"as written", kRecordText, true},
        {"a Last-Modified validator", "url u\nlength 1\nsha512 s\nvalidator Wed, 21 Oct 2015 07:28:00 GMT\n", true},
        {"no final line end", "url u\nlength 1\nsha512 s\nvalidator v", false},
        {"lines out of order", "length 1\nurl u\nsha512 s\nvalidator v\n", false},
        {"a line more", std::string(kRecordText) + "extra 1\n", false},
        {"a length that is not a number", "url u\nlength 1x\nsha512 s\nvalidator v\n", false},
        {"a negative length", "url u\nlength -1\nsha512 s\nvalidator v\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadResume parsed;
        EXPECT_EQ(DownloadResume::Parse(c.text, parsed), c.ok);
    }
    DownloadResume parsed;
    ASSERT_TRUE(DownloadResume::Parse(kRecordText, parsed));
    // Belongs compares url, length and sha512 but not the validator. Whether the validator still
    // holds is settled by the server when the range is asked for.
    EXPECT_TRUE(parsed.Belongs("http://h/files/a.zip", 300, "abc"));
    EXPECT_FALSE(parsed.Belongs("http://h/files/b.zip", 300, "abc"));
    EXPECT_FALSE(parsed.Belongs("http://h/files/a.zip", 301, "abc"));
    EXPECT_FALSE(parsed.Belongs("http://h/files/a.zip", 300, "abd"));

    // The line break would turn four lines into five, which Parse refuses, so Serialize answers
    // with an empty string instead.
    record.validator = "two\nlines";
    EXPECT_EQ(record.Serialize(), "") << "a value that would break the layout is never written";
}

// The period of 251 shares no factor with power-of-two block sizes, so a block written at the
// wrong place shows up: the byte at 256 is 5, not 0. A shorter pattern is also a prefix of a
// longer one.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// Bytes that no compressor shrinks, so that an archive of them is as long.
std::string Noise(size_t n) {
    std::string s(n, '\0');
    // The fixed seed gives the same bytes on every run, and the unsigned arithmetic wraps by
    // definition.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of this kind of generator repeat quickly; the
        // lowest one simply alternates.
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

class UpdaterResumeTest : public ::testing::Test {
protected:
    // A launcher archive offered
    // by the local server, whose first answer is cut after `cut` bytes.
    void OfferLauncherCutAt(size_t cut) {
        url = h.Offer(h.Launcher(), 3, 0, 1, archive, "launcher_v3.zip");
        // The server learns the cut from a text file beside the served archive, so it must be
        // written before the download starts.
        h.dir.write("served/launcher_v3.zip.cut", std::to_string(cut));
    }
    std::string ArchivePath() { return h.CachePath("launcher_v3.zip"); }
    std::string RecordPath() { return h.CachePath("launcher_v3.zip.resume"); }
    // The quotes belong to the validator's value, and it has to equal what the server sends for
    // the archive, as the record is compared with it.
    std::string ETag() { return "\"" + vekm::compute_md5(archive.data(), archive.size()) + "\""; }
    UpdateStatus Status() { return h.updater->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER); }
    bool LauncherIsCurrent() {
        return h.ThinkUntil([&] { return Status() == UPDATE_STATUS_UNAVAILABLE; });
    }
    // The first attempt ends when the server drops the line after `cut`
    // bytes; the next tick drops the record.
    void FirstAttemptIsCutAt(size_t cut) {
        OfferLauncherCutAt(cut);
        h.LoadCtrl();
        ASSERT_TRUE(h.ThinkUntil([&] { return Status() == UPDATE_STATUS_ERROR; }))
            << "status " << Status() << " errors " << h.worker.errors.size() << " cut file "
            << PathExists(h.dir.file("served/launcher_v3.zip.cut"));
        // What goes away here is the download entry in the updater's state. The .resume file in
        // the cache is separate and stays for the next run.
        h.updater->Think();
        ASSERT_EQ(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    }

    // Must stay above archive, whose initializer already uses h.dir; members are initialized in
    // the order of their declaration.
    UpdaterHarness h;
    std::string archive = ZipBytes(h.dir, {{"korvid/launcher.bin", Noise(200000)}});
    std::string url;
};

TEST_F(UpdaterResumeTest, ADroppedLineIsResumedByTheNextRun) {
    FirstAttemptIsCutAt(50000);
    EXPECT_EQ(h.worker.errors, std::list<std::string>{"Error when receiving HTTP stream"});
    EXPECT_EQ(ReadFileBytes(ArchivePath()), archive.substr(0, 50000)) << "what came stays";
    DownloadResume record;
    // The record has to describe the current entry and carry the server's validator, or the next
    // run could not ask for the rest.
    ASSERT_TRUE(DownloadResume::Parse(ReadFileBytes(RecordPath()), record));
    EXPECT_TRUE(record.Belongs(url, static_cast<int64_t>(archive.size()), h.Launcher().sha512));
    EXPECT_EQ(record.validator, ETag());

    h.NewRun();
    ASSERT_TRUE(LauncherIsCurrent());
    ASSERT_EQ(h.downloads.options.size(), 1u);
    EXPECT_EQ(h.downloads.options[0].resumeFrom, 50000u);
    EXPECT_EQ(h.downloads.options[0].validator, ETag());
    // The bound is the length of the whole archive, not of the missing part, so the 50000 bytes
    // already held count towards it.
    EXPECT_EQ(h.downloads.options[0].maxBytes, archive.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary archive.
    EXPECT_TRUE(ReadFileBytes(ArchivePath()) == archive);
    EXPECT_FALSE(PathExists(RecordPath())) << "a verified archive has nothing to resume";
    EXPECT_TRUE(h.worker.errors.empty());
}

TEST_F(UpdaterResumeTest, APartialThatIsNotThisEntrysIsReplaced) {
    struct Case {
        const char* name;
        // The record beside the partial file; empty for none.
        std::string record;
        uint64_t resumeFrom;
    };
    // Well formed, but with another url, length and hash, so it is turned down by Belongs and not
    // by Parse.
    const std::string otherEntry = "url http://127.0.0.1:9/files/launcher_v3.zip\nlength 99\nsha512 " +
                                   std::string(128, 'a') + "\nvalidator \"v0\"\n";
    const Case cases[] = {
        {"no record", "", 0},
        {"a record of another entry", otherEntry, 0},
        {"a broken record", "url", 0},
        // The entry is this one, but the server's copy has another
        // validator: it answers the ranged request with the whole file.
        {"a record with an old validator", "", 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.NewRun();
        h.Offer(h.Launcher(), 3, 0, 1, archive, "launcher_v3.zip");
        h.LoadCtrl();
        // These bytes are not the start of the archive, so appending to them instead of replacing
        // them would spoil the result.
        h.dir.write("cache/launcher_v3.zip", std::string(4000, 'x'));
        std::string record = c.record;
        // Only the last row has an offset. Its record is built here because the entry's values are
        // known only after Offer; all but the validator match.
        if (c.resumeFrom) {
            DownloadResume stale;
            stale.url = h.Launcher().url;
            stale.length = h.Launcher().length;
            stale.sha512 = h.Launcher().sha512;
            stale.validator = "\"an older file\"";
            record = stale.Serialize();
        }
        if (!record.empty()) h.dir.write("cache/launcher_v3.zip.resume", record);
        ASSERT_TRUE(LauncherIsCurrent());
        ASSERT_EQ(h.downloads.options.size(), 1u);
        // The last row does ask for the bytes from 4000 on, and the server's answer makes the
        // download start over. The other rows ask for the whole file at once.
        EXPECT_EQ(h.downloads.options[0].resumeFrom, c.resumeFrom);
        EXPECT_TRUE(ReadFileBytes(ArchivePath()) == archive);
        EXPECT_FALSE(PathExists(RecordPath()));
        EXPECT_TRUE(h.worker.errors.empty());
        h.dir.write("cache/manifest.json.txt", "{}");  // the next row downloads again
    }
}

// A partial archive or its record replaced by a link to a file outside the
// cache folder: the resumed download neither appends to nor rewrites the
// outside file, never takes it for the archive, and reads no record through
// a link.
TEST_F(UpdaterResumeTest, ALinkPlantedInTheCacheIsNeverFollowed) {
    struct Case {
        const char* name;
        bool linkArchive;
        bool linkRecord;
        // The server's copy has changed since: it answers with the whole file.
        bool newValidator;
    };
    const Case cases[] = {
        {"the partial file, same validator", true, false, false},
        {"the partial file, another validator", true, false, true},
        {"the record", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.NewRun();
        // Emptying the manifest makes the launcher due again after the previous row installed it.
        h.dir.write("cache/manifest.json.txt", "{}");
        // remove deletes a link itself and not its target, and a path that does not exist is no
        // error.
        std::filesystem::remove(ArchivePath());
        std::filesystem::remove(RecordPath());
        FirstAttemptIsCutAt(50000);
        TempDir outside;
        const std::string partial = ReadFileBytes(ArchivePath());
        std::string record = ReadFileBytes(RecordPath());
        if (c.newValidator) {
            DownloadResume changed;
            ASSERT_TRUE(DownloadResume::Parse(record, changed));
            // Only the validator changes, so the record still belongs to the entry and the link
            // alone keeps the updater from resuming.
            changed.validator = "\"an older file\"";
            record = changed.Serialize();
            h.dir.write("cache/launcher_v3.zip.resume", record);
        }
        // The outside file holds the genuine first 50000 bytes, so a followed link would look like
        // a perfect partial, and any append would change the file.
        const std::string outsideArchive = outside.write("precious.bin", partial);
        const std::string outsideRecord = outside.write("precious.resume", record);
        if (c.linkArchive) {
            // create_symlink fails on a path that exists, so the real file has to go first.
            std::filesystem::remove(ArchivePath());
            std::filesystem::create_symlink(outsideArchive, ArchivePath());
        }
        if (c.linkRecord) {
            std::filesystem::remove(RecordPath());
            std::filesystem::create_symlink(outsideRecord, RecordPath());
        }

        h.NewRun();
        ASSERT_TRUE(LauncherIsCurrent());
        ASSERT_EQ(h.downloads.options.size(), 1u);
        EXPECT_EQ(h.downloads.options[0].resumeFrom, 0u) << "nothing is resumed through a link";
        EXPECT_TRUE(ReadFileBytes(outsideArchive) == partial) << "the outside file was written";
        EXPECT_EQ(ReadFileBytes(outsideRecord), record);
        // symlink_status looks at the link itself; a plain is_regular_file on the path would
        // follow it and report the target.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ArchivePath())))
            << "the link was taken for the archive";
        EXPECT_TRUE(ReadFileBytes(ArchivePath()) == archive);
        EXPECT_FALSE(PathExists(RecordPath()));
        EXPECT_TRUE(h.worker.errors.empty());
    }
}

// Closing the program keeps a transfer that can go on, and nothing else.
TEST_F(UpdaterResumeTest, AtExitOnlyAResumableTransferStays) {
    FirstAttemptIsCutAt(50000);
    h.NewRun();
    h.updater->Think();
    ASSERT_NE(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    h.updater->OnProgramExit();
    EXPECT_EQ(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    EXPECT_TRUE(PathExists(RecordPath()));
    // At least the old part is there; the new transfer may have added bytes before the exit.
    EXPECT_GE(ReadFileBytes(ArchivePath()).size(), 50000u);

    // A server that gives no validator: nothing can be resumed.
    h.NewRun();
    // The cache file is named after the last part of the URL, hence "5000" in the checks below.
    h.Describe(h.Launcher(), 3, 0, 2, Pattern(5000), h.Server().Url("/bytes/5000"));
    h.updater->Think();
    ASSERT_NE(h.state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    h.updater->OnProgramExit();
    EXPECT_FALSE(PathExists(h.CachePath("5000")));
    EXPECT_FALSE(PathExists(h.CachePath("5000.resume")));
}

// The control file declares the archive's length, and that bounds what the
// server may send.
TEST_F(UpdaterResumeTest, AnArchiveNeverGrowsBeyondItsDeclaredLength) {
    struct Case {
        const char* name;
        std::string path;
        // The archive file afterwards; empty when it must not exist.
        std::string kept;
        std::string error;
    };
    const std::string declared = Pattern(1000);
    // An endless body without a length counts as an empty download, so it fails the later length
    // check. The overlong answer announces 1000 bytes, and just those are read and match the
    // declared content.
    const Case cases[] = {
        {"a larger announced length", "/big/268435456", "", Downloader::kTooLarge},
        {"a body without a length that never ends", "/endless", "",
         "Length of the downloaded file (0) does not match expected length (1000)"},
        {"more bytes than announced", "/overlong/1000/1000000", declared, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.NewRun();
        h.Describe(h.Launcher(), 3, 0, 1, declared, h.Server().Url(c.path));
        h.LoadCtrl();
        const std::string file = h.CachePath(c.path.substr(c.path.rfind('/') + 1));
        if (!c.error.empty()) {
            ASSERT_TRUE(h.ThinkUntil([&] { return Status() == UPDATE_STATUS_ERROR; }));
            // Read before the next Think, which removes the failed file.
            EXPECT_EQ(ReadFileBytes(file).size(), 0u) << "nothing written";
            EXPECT_EQ(h.worker.errors, std::list<std::string>{c.error});
            h.updater->Think();
        } else {
            ASSERT_TRUE(LauncherIsCurrent());
        }
        EXPECT_EQ(PathExists(file), !c.kept.empty());
        if (!c.kept.empty()) {
            EXPECT_TRUE(ReadFileBytes(file) == c.kept);
        }
        EXPECT_FALSE(PathExists(file + ".resume"));
    }
}

}  // namespace
}  // namespace korvid_test
