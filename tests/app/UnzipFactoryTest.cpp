// The unzip service: archives opened through the factory behave as the zip
// reader does, and its failures come through unchanged.
#include <gtest/gtest.h>

#include <string>

#include "services/UnzipFactory.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::MakeZipPython;
using korvid_test::ReadFileBytes;

// The size is passed along with the pointer, so a zero byte inside an entry does not cut the
// comparison short.
std::string Text(const vek_buf& buf) {
    return std::string(reinterpret_cast<const char*>(buf.data_const()), buf.size());
}

TEST(UnzipFactoryTest, ReadsTestsAndExtractsAnArchive) {
    korvid_test::TempDir dir;
    const std::string archive = dir.file("a.zip");
    MakeZipPython(archive, {{"Control.JSON.key", "key bytes"}, {"sub/b.txt", "bee", false}});
    auto factory = UnzipFactory::CreateInstance();
    auto unzip = factory->CreateUnzipInstance(vekm::FromUTF8ExW(archive));
    // The entry was stored as Control.JSON.key and is asked for as control.json.KEY, so names must
    // match whatever their case.
    EXPECT_EQ(Text(unzip->ReadFile("control.json.KEY")), "key bytes");
    EXPECT_NO_THROW(unzip->TestAll(nullptr));
    // Neither out nor out/sub exists yet; extraction has to make both.
    unzip->ExtractAll(vekm::FromUTF8ExW(dir.file("out")), nullptr);
    EXPECT_EQ(ReadFileBytes(dir.file("out/sub/b.txt")), "bee");
    EXPECT_THROW_MSG(unzip->ReadFile("missing"), "ReadFile failed");
}

TEST(UnzipFactoryTest, AnArchiveThatCannotBeOpenedFailsWithTheReadersMessage) {
    korvid_test::TempDir dir;
    // The file exists but is no archive. The expected message holds the UTF-8 path, so the wide
    // path given to the factory must convert back unchanged.
    const std::string notZip = dir.write("not.zip", "plain text");
    auto factory = UnzipFactory::CreateInstance();
    EXPECT_THROW_MSG(factory->CreateUnzipInstance(vekm::FromUTF8ExW(notZip)), "Opening zip file failed : " + notZip);
    // An absent file gives the same message as an unreadable one.
    EXPECT_THROW_MSG(factory->CreateUnzipInstance(vekm::FromUTF8ExW(dir.file("absent.zip"))),
                     "Opening zip file failed : " + dir.file("absent.zip"));
}

}  // namespace
