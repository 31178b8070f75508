// Zip extraction on Windows, with archives written by minizip's own writer
// (no zip command or Python here): members land where their names say,
// read-only files are written over, and names that the system would read
// as a device, a stream or a shorter name stop the extraction before any
// file is touched.
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include "support/Matchers.h"
#include "support/TempDir.h"
#include "support/WideText.h"
#include "vek/text/vekm_utf8.h"
#include "vek/zip/VekUnzip.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;
using korvid_test::TempDir;
using Members = std::vector<std::pair<std::string, std::string>>;

using korvid_test::Wide;

// Deflated members in the given order; a name ending in "/" is a folder.
void WriteZip(const std::string& path, const Members& members) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zip);
    for (const auto& m : members) {
        zip_fileinfo info{};
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip64(zip, m.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0));
        if (!m.second.empty()) {
            ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, m.second.data(), static_cast<unsigned>(m.second.size())));
        }
        ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
    }
    ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
}

TEST(VekUnzipWinTest, MembersLandWhereTheirNamesSayAndReadOnlyFilesAreWrittenOver) {
    TempDir dir;
    const std::string archive = dir.file("update.zip");
    WriteZip(archive, {{"korvid/", ""},
                       {"korvid/manifest.json.txt", "{}"},
                       {"manager_pics/usb.png", "new picture"},
                       {"caf\xC3\xA9.txt", "utf-8 name"}});
    const std::string old = dir.write("target/manager_pics/usb.png", "an older and longer picture");
    ASSERT_TRUE(::SetFileAttributesW(Wide(old).c_str(), FILE_ATTRIBUTE_READONLY));
    VekUnzip::CreateInstance(Wide(archive))->ExtractAll(Wide(dir.file("target")), nullptr);
    EXPECT_EQ("{}", ReadFileBytes(dir.file("target/korvid/manifest.json.txt")));
    EXPECT_EQ("new picture", ReadFileBytes(old));
    EXPECT_EQ("utf-8 name", ReadFileBytes(dir.file("target/caf\xC3\xA9.txt")));
}

TEST(VekUnzipWinTest, NamesTheSystemWouldReadOtherwiseChangeNothing) {
    const char* const names[] = {"con.txt", "disc/aux", "alt:stream", "shorter.", "shorter ", "com1/x"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string archive = dir.file("bad.zip");
        WriteZip(archive, {{"first.txt", "would be written first"}, {name, "x"}});
        const std::string kept = dir.write("target/first.txt", "kept");
        auto unzip = VekUnzip::CreateInstance(Wide(archive));
        EXPECT_THROW_MSG(unzip->ExtractAll(Wide(dir.file("target")), nullptr),
                         "Unable to obtain write access to " + dir.file("target") + "/" + name);
        EXPECT_EQ("kept", ReadFileBytes(kept));
    }
}

}  // namespace
