// Versions and manifests: the text forms and every reading error.
#include <gtest/gtest.h>

#include <string>

#include "support/Matchers.h"
#include "updater/Manifest.h"
#include "updater/ManifestFactory.h"
#include "updater/Version.h"

namespace {

// The exact bytes of a manifest for 1.0.25: tabs for indentation, a fixed order of parts and no
// newline at the end. It serves as expected output and also as valid input, so a change of format
// shows up here first.
const char kManifest1025[] =
    "{\n"
    "\t\"version\": {\n"
    "\t\t\"major\": 1,\n"
    "\t\t\"minor\": 0,\n"
    "\t\t\"build\": 25\n"
    "\t}\n"
    "}";

TEST(VersionTest, PrintsPartsWithLeadingV) {
    struct Case {
        uint32_t major, minor, build;
        const char* text;
    };
    // The largest 32-bit value must print as unsigned; passing through a signed type would give
    // v-1.10.7.
    const Case cases[] = {
        {1, 0, 25, "v1.0.25"},
        {0, 0, 0, "v0.0.0"},
        {4294967295u, 10, 7, "v4294967295.10.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto version = Version::CreateInstance(c.major, c.minor, c.build);
        EXPECT_EQ(version->GetString(), c.text);
        EXPECT_EQ(version->GetMajor(), c.major);
        EXPECT_EQ(version->GetMinor(), c.minor);
        EXPECT_EQ(version->GetBuild(), c.build);
    }
}

void ExpectParts(IManifest* manifest, uint32_t major, uint32_t minor, uint32_t build) {
    // A failed ASSERT leaves only this helper, not the calling test, but that is enough to keep
    // the lines below from using a null version.
    ASSERT_NE(manifest->GetVersion(), nullptr);
    EXPECT_EQ(manifest->GetVersion()->GetMajor(), major);
    EXPECT_EQ(manifest->GetVersion()->GetMinor(), minor);
    EXPECT_EQ(manifest->GetVersion()->GetBuild(), build);
}

TEST(ManifestTest, WritesTheSevenLines) {
    auto version = Version::CreateInstance(1, 0, 25);
    EXPECT_EQ(ManifestFactory::CreateInstance()->CreateManifest(version.get())->Serialize(), kManifest1025);
}

TEST(ManifestTest, KeepsItsOwnCopyOfTheVersion) {
    auto version = Version::CreateInstance(3, 2, 1);
    auto manifest = Manifest::CreateInstance(version.get());
    EXPECT_NE(manifest->GetVersion(), version.get());
    // The caller's version is destroyed before the parts are read, so a manifest that merely kept
    // the pointer would read freed memory here.
    version.reset();
    ExpectParts(manifest.get(), 3, 2, 1);
}

TEST(ManifestTest, ReadsWhatItWritesForEdgeVersions) {
    // 2147483648 is 2^31, one more than a signed 32-bit integer can hold, and 4294967295 is the
    // unsigned maximum. Both must survive being written as text and read back without turning
    // negative.
    const uint32_t cases[][3] = {{1, 0, 25}, {0, 0, 0}, {4294967295u, 2147483648u, 7}};
    for (const auto& parts : cases) {
        auto version = Version::CreateInstance(parts[0], parts[1], parts[2]);
        SCOPED_TRACE(version->GetString());
        auto manifest = Manifest::CreateInstance(Manifest::CreateInstance(version.get())->Serialize());
        ExpectParts(manifest.get(), parts[0], parts[1], parts[2]);
    }
}

TEST(ManifestTest, ExtraMembersAreReadPastAndNotWrittenBack) {
    // The parts also come in reverse order, so they must be found by name. Writing starts from the
    // version alone, which is why the unknown members are gone and the usual order returns.
    auto manifest = ManifestFactory::CreateInstance()->CreateManifestFromJson(
        R"({"package": "pi", "version": {"beta": true, "build": 25, "minor": 0, "major": 1}})");
    ExpectParts(manifest.get(), 1, 0, 25);
    EXPECT_EQ(manifest->Serialize(), kManifest1025);
}

TEST(ManifestTest, PartsKeepTheLowThirtyTwoBits) {
    // Numbers outside the range are cut, not refused: -1 becomes 4294967295, and 4294967297 (2^32
    // + 1) becomes 1.
    auto manifest = Manifest::CreateInstance(R"({"version": {"major": -1, "minor": 0, "build": 4294967297}})");
    ExpectParts(manifest.get(), 4294967295u, 0, 1);
}

// The pointers are kept until the tests run, so they must refer to string literals or other static
// text. The name becomes part of the test's name, so it has to be unique and free of spaces and
// punctuation.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class ManifestErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Reading directly and reading through the factory must fail alike, so callers can rely on the
// same message whichever way they choose.
TEST_P(ManifestErrorTest, FailsWithTheExactMessage) {
    EXPECT_THROW_MSG(Manifest::CreateInstance(std::string(GetParam().text)), GetParam().message);
    EXPECT_THROW_MSG(ManifestFactory::CreateInstance()->CreateManifestFromJson(GetParam().text), GetParam().message);
}

const char kMissingMajor[] = "'major' object is missing from 'version' object and is required";
const char kMissingMinor[] = "'minor' object is missing from 'version' object and is required";
const char kMissingBuild[] = "'build' object is missing from 'version' object and is required";

// The rows fall into three kinds: text that is not JSON, a required member that is absent, and a
// member of the wrong kind. A null major is present, so it gives the cast error and not the
// missing one. Parts must be written as plain integers: 25.0 and 1e2 are refused although their
// values are whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestErrorTest,
    ::testing::Values(
        ErrorCase{"Empty", "", "JSON parse failed"}, ErrorCase{"NotJson", "version 1.0.25", "JSON parse failed"},
        ErrorCase{"CutOff", "{\n\t\"version\": {\n\t\t\"major\": 1,", "JSON parse failed"},
        ErrorCase{"RootIsArray", R"([{"version": {"major": 1, "minor": 0, "build": 25}}])", "Invalid JSON cast"},
        ErrorCase{"NoVersion", R"({"major": 1, "minor": 0, "build": 25})",
                  "'version' object is missing from manifest and is required"},
        ErrorCase{"VersionIsString", R"({"version": "1.0.25"})", "Invalid JSON cast"},
        ErrorCase{"NoMajor", R"({"version": {"minor": 0, "build": 25}})", kMissingMajor},
        // The first missing part in the order major, minor, build decides.
        ErrorCase{"NoMinorNorBuild", R"({"version": {"major": 1}})", kMissingMinor},
        ErrorCase{"NoBuild", R"({"version": {"major": 1, "minor": 0}})", kMissingBuild},
        // A missing part is found before a part of the wrong kind is read.
        ErrorCase{"WrongMajorAndNoBuild", R"({"version": {"major": "1", "minor": 0}})", kMissingBuild},
        ErrorCase{"MajorIsString", R"({"version": {"major": "1", "minor": 0, "build": 25}})", "Invalid JSON cast"},
        ErrorCase{"BuildHasFraction", R"({"version": {"major": 1, "minor": 0, "build": 25.0}})", "Invalid JSON cast"},
        ErrorCase{"MinorHasExponent", R"({"version": {"major": 1, "minor": 1e2, "build": 25}})", "Invalid JSON cast"},
        ErrorCase{"MajorIsNull", R"({"version": {"major": null, "minor": 0, "build": 25}})", "Invalid JSON cast"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A failed read leaves no version behind, not the one read before.
TEST(ManifestTest, FailedReadLeavesNoVersion) {
    // The manifest first holds a good 1.0.25, so that a version left over from it would be noticed
    // after the failed read.
    auto manifest = Manifest::CreateInstance(std::string(kManifest1025));
    // InitFromJson is called on the concrete class, which is what allows a second read into the
    // same object.
    auto* concrete = dynamic_cast<Manifest*>(manifest.get());
    ASSERT_NE(concrete, nullptr);
    EXPECT_THROW_MSG(concrete->InitFromJson(R"({"version": {}})"), kMissingMajor);
    // The null version means that code which catches a failed read must not use GetVersion without
    // checking it.
    EXPECT_EQ(manifest->GetVersion(), nullptr);
}

}  // namespace
