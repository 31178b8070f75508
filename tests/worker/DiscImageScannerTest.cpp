/*
 * Writes small disc images to a temporary folder, scans them and compares the names found, or the
 * error message, with what the ID blob should give. Version one payloads are named from their own
 * numbers, version two payloads through two lookup callbacks that the fixture answers from its
 * maps. An exact file length identifies a licensed image whose header cannot be parsed. The
 * failure tests either write odd blobs or patch bytes of a finished container, so their offsets
 * depend on the container layout.
 */
#include "worker/DiscImageScanner.h"

#include <gtest/gtest.h>

#include <map>

#include "DiscImageFixtures.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "vek/json/vek_json.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::FixtureBlob;
using korvid_test::IdPayloadV1;
using korvid_test::IdPayloadV2;
using korvid_test::SetFileLength;
using korvid_test::WriteContainer;
using korvid_test::WriteImage;
using korvid_test::WriteImageV2;

// Must stay invalid JSON: the licensed-image test relies on parsing it to fail.
const std::string kUnparsable = "\x8f\x12 encrypted \x03";

// Takes the expected text from the JSON parser itself, so the tests do not depend on its wording.
// The parse has to fail here, or there would be no error to quote.
std::string ParserMessage(const std::string& text) {
    vek_json json;
    EXPECT_FALSE(json.parse(text.data(), uint32_t(text.size())));
    return json.get_last_error_msg();
}

std::string ParseHeaderMessage(const std::string& text) {
    return "Unable to parse header.  This could be because the image is encrypted and cannot be decrypted.  "
           "Error msg: " +
           ParserMessage(text);
}

class DiscImageScannerTest : public ::testing::Test {
protected:
    // The callbacks look into the maps at the time of the scan, so a test can change or clear the
    // maps beforehand.
    DiscInfo Scan(const std::string& path) {
        return DiscImageScanner::Scan(
            vekm::FromUTF8ExW(path), [&](uint32_t id) { return Name(discNames, id); },
            [&](uint32_t id) { return Name(playerNames, id); });
    }
    // An unknown ID gives an empty string, which the tests then expect as the disc or player name.
    static std::string Name(const std::map<uint32_t, std::string>& names, uint32_t id) {
        auto it = names.find(id);
        return it == names.end() ? "" : it->second;
    }

    korvid_test::TempDir dir;
    std::map<uint32_t, std::string> discNames{{7, "Dragon's Lair"}, {12, "Space Ace"}};
    std::map<uint32_t, std::string> playerNames{{3, "LD-V1000"}, {4, "PR-7820"}};
};

TEST_F(DiscImageScannerTest, VersionOneNamesTheImageFromItsNumbers) {
    const std::string path = dir.file("old.ldimg");
    WriteImage(path, IdPayloadV1(640, 480, 99));
    DiscInfo info = Scan(path);
    EXPECT_EQ(info.fileName, L"old.ldimg");
    EXPECT_EQ(info.discName, "Older 640x480 disc");
    EXPECT_TRUE(info.playerNames.empty());

    // The largest 32-bit value shows that the numbers are printed unsigned; as a signed number it
    // would come out as -1. The third number, 99 above and 0 here, does not appear in the name.
    WriteImage(path, IdPayloadV1(0, 4294967295u));
    EXPECT_EQ(Scan(path).discName, "Older 0x4294967295 disc");
}

TEST_F(DiscImageScannerTest, VersionTwoNamesTheImageFromTheDatabase) {
    // Players come out in the order of p_ids, and an unknown ID keeps its place as an empty name:
    // "3", "98", "4" give three entries with the middle one empty. A missing d_id, like an unknown
    // one, gives an empty disc name rather than an error.
    const struct {
        const char* json;
        std::string discName;
        std::list<std::string> players;
    } cases[] = {
        {R"({"d_id": "7", "p_ids": ["3", "4"]})", "Dragon's Lair", {"LD-V1000", "PR-7820"}},
        {R"({"p_ids": ["4"], "other": [1, 2], "d_id": "12"})", "Space Ace", {"PR-7820"}},
        {R"({})", "", {}},
        {R"({"d_id": "99", "p_ids": ["3", "98", "4"]})", "", {"LD-V1000", "", "PR-7820"}},
        {R"({"d_id": "id 7", "p_ids": []})", "Dragon's Lair", {}},  // lenient number reading
    };
    const std::string path = dir.file("new.ldimg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        WriteImageV2(path, c.json);
        DiscInfo info = Scan(path);
        EXPECT_EQ(info.fileName, L"new.ldimg");
        EXPECT_EQ(info.discName, c.discName);
        EXPECT_EQ(info.playerNames, c.players);
    }
}

TEST_F(DiscImageScannerTest, WithoutADatabaseVersionTwoNamesAreEmpty) {
    discNames.clear();
    playerNames.clear();
    const std::string path = dir.file("x.ldimg");
    WriteImageV2(path, R"({"d_id": "7", "p_ids": ["3"]})");
    DiscInfo info = Scan(path);
    EXPECT_EQ(info.discName, "");
    // One empty entry for the one listed player, not an empty list.
    EXPECT_EQ(info.playerNames, std::list<std::string>{""});
}

TEST_F(DiscImageScannerTest, LicensedImagesAreKnownByTheirExactLength) {
    const struct {
        const char* name;
        uint64_t length;
        std::string discName;
    } cases[] = {
        {"dl.ldimg", DiscImageScanner::kDragonsLairLicensedLength, "Dragon's Lair (licensed)"},
        {"sa.ldimg", DiscImageScanner::kSpaceAceLicensedLength, "Space Ace (licensed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // The payload cannot be parsed, so a name can come only from the file length. The length
        // has to be set after the image is written, because writing truncates the file first.
        WriteImage(path, IdPayloadV2(kUnparsable));
        SetFileLength(path, c.length);
        DiscInfo info = Scan(path);
        EXPECT_EQ(info.discName, c.discName);
        EXPECT_EQ(info.playerNames, std::list<std::string>{"N/A"});

        // One byte more and the image is no longer taken for a licensed one, so the scan reports
        // the header's parse error instead.
        SetFileLength(path, c.length + 1);
        EXPECT_THROW_MSG(Scan(path), ParseHeaderMessage(kUnparsable));
    }
}

TEST_F(DiscImageScannerTest, UnidentifiableImagesFailWithTheirReason) {
    // Blob 240 is the ID blob. A version one payload is 16 bytes, a four-byte tag and three
    // four-byte numbers, so cutting it to 15 leaves the last number incomplete. IDs have to be
    // JSON strings: the number 7 is refused where "7" is accepted, and a wrong type is an error,
    // not a missing value.
    const struct {
        const char* name;
        std::vector<FixtureBlob> blobs;
        std::string message;
    } cases[] = {
        {"first blob not the ID blob", {{241, IdPayloadV1(1, 2)}}, "unexpected header ID"},
        {"no blobs", {}, "start read failed"},
        {"payload shorter than the tag", {{240, "2LD"}}, "read version ID blob failed"},
        {"version one cut short", {{240, IdPayloadV1(1, 2).substr(0, 15)}}, "read version 1 ID contents failed"},
        {"unknown version", {{240, "3LDI{}"}}, "version ID unknown"},
        {"unparsable JSON", {{240, IdPayloadV2("{\"d_id\": ")}}, ParseHeaderMessage("{\"d_id\": ")},
        {"disc ID not a string", {{240, IdPayloadV2(R"({"d_id": 7})")}}, "Invalid JSON cast"},
        {"player IDs not an array", {{240, IdPayloadV2(R"({"p_ids": "3"})")}}, "Invalid JSON cast"},
        {"player ID not a string", {{240, IdPayloadV2(R"({"p_ids": [3]})")}}, "Invalid JSON cast"},
        {"root not an object", {{240, IdPayloadV2(R"(["7"])")}}, "Invalid JSON cast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.ldimg");
        // Replaces the container of the previous case, so every case can use the same path.
        WriteContainer(path, c.blobs);
        EXPECT_THROW_MSG(Scan(path), c.message);
    }
}

TEST_F(DiscImageScannerTest, ForeignAndMissingFilesFail) {
    EXPECT_THROW_MSG(Scan(dir.write("text.ldimg", "just some text, no container")),
                     "container header could not be read");
    EXPECT_THROW_MSG(Scan(dir.write("empty.ldimg", "")), "container header could not be read");
    const std::string badMagic = dir.file("magic.ldimg");
    // Starts from a valid container, so the single changed byte is the sole reason for the
    // failure.
    WriteImage(badMagic, IdPayloadV1(1, 2));
    std::string bytes = korvid_test::ReadFileBytes(badMagic);
    bytes[3] = 'X';
    dir.write("magic.ldimg", bytes);
    EXPECT_THROW_MSG(Scan(badMagic), "container header could not be read");
    const std::string missing = dir.file("missing.ldimg");
    EXPECT_THROW_MSG(Scan(missing), missing + " could not be opened");
}

TEST_F(DiscImageScannerTest, VersionTwoPayloadCutShortFails) {
    // The ID blob claims more JSON than the file holds after it.
    const std::string path = dir.file("cut.ldimg");
    WriteContainer(path, {{240, IdPayloadV2(R"({"d_id": "7"})")}});
    std::string bytes = korvid_test::ReadFileBytes(path);
    // Offset 36 holds the ID blob's payload length as a 64-bit little-endian number. The real
    // payload is 17 bytes, the tag and 13 of JSON; 40 makes it reach past what follows.
    vekm::write_lile64(&bytes[36], 40);
    dir.write("cut.ldimg", bytes);
    EXPECT_THROW_MSG(Scan(path), "unexpected error reading JSON data");

    vekm::write_lile64(&bytes[36], uint64_t(1) << 62);  // no buffer of that size is attempted
    dir.write("cut.ldimg", bytes);
    EXPECT_THROW_MSG(Scan(path), "unexpected error reading JSON data");
}

TEST_F(DiscImageScannerTest, OnlyTheIdBlobIsRead) {
    // Damage everything after the ID blob: the frame blob's payload and the
    // file digest no longer match, and identification does not notice.
    const std::string path = dir.file("damaged.ldimg");
    WriteContainer(path, {{240, IdPayloadV2(R"({"d_id": "12"})")}, {1, std::string(100, 'f')}});
    std::string bytes = korvid_test::ReadFileBytes(path);
    // Offset of the frame blob's payload: 36 bytes of file header, a 32-byte blob header, the
    // four-byte tag, 14 bytes of JSON and the second 32-byte blob header, 118 in all. The 14 has
    // to follow any change to the JSON text above, or the damage would land elsewhere.
    const size_t frame = 36 + 32 + 4 + 14 + 32;
    for (size_t i = frame; i < frame + 100; ++i) bytes[i] = 'X';
    dir.write("damaged.ldimg", bytes);
    EXPECT_EQ(Scan(path).discName, "Space Ace");
}

}  // namespace
