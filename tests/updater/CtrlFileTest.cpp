// The update control file: what each channel, platform and launcher section
// holds, and every way a file is refused as a whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/Matchers.h"
#include "updater/CtrlFile.h"

namespace {

// A section with version major.1.2 and texts naming it.
std::string Section(const std::string& tag, const std::string& major = "1") {
    return R"({"ver": {"major": )" + major + R"(, "minor": 1, "build": 2}, "sha512": "sha-)" + tag +
           R"(", "length": 100, "url": "http://host/)" + tag + R"("})";
}

// Both arguments are complete JSON values, pasted in unquoted, so a caller can put a wrong type or
// a broken channel in either place.
std::string File(const std::string& dev, const std::string& stable) {
    return R"({"v1": {"dev": )" + dev + R"(, "stable": )" + stable + "}}";
}

// The smallest channel that is accepted: "manager" has to be there, even with no platform in it,
// while "launcher" may be left out.
const std::string kEmptyChannel = R"({"manager": {}})";

// A section the file does not mention is still a valid pointer, to zeros and empty texts.
// ASSERT_NE leaves only this helper on a null pointer, which keeps the lines below from reading
// through it; the calling test goes on.
void ExpectEmpty(const CtrlFileUpdateSection* s) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->major, 0);
    EXPECT_EQ(s->minor, 0);
    EXPECT_EQ(s->build, 0);
    EXPECT_EQ(s->length, 0);
    EXPECT_EQ(s->sha512, "");
    EXPECT_EQ(s->url, "");
}

// The fixed numbers mirror what Section() writes, so the two have to change together. The major
// part is 64 bits wide here so that large values are compared whole.
void ExpectTagged(const CtrlFileUpdateSection* s, const std::string& tag, int64_t major = 1) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->major, major);
    EXPECT_EQ(s->minor, 1);
    EXPECT_EQ(s->build, 2);
    EXPECT_EQ(s->length, 100);
    EXPECT_EQ(s->sha512, "sha-" + tag);
    EXPECT_EQ(s->url, "http://host/" + tag);
}

TEST(CtrlFileTest, EverySectionLandsInItsChannelAndPlatform) {
    // Each of a channel's four sections gets its own tag, such as "dev-win32" or "stable-pi". Two
    // sections swapped by the reader would therefore show up as a wrong sha512 and url, although
    // their versions and lengths are equal.
    auto channel = [](const std::string& q) {
        return R"({"manager": {"win32": )" + Section(q + "-win32") + R"(, "linux_x86": )" + Section(q + "-linux") +
               R"(, "mac_osx": )" + Section(q + "-mac") + R"(}, "launcher": {"pi": )" + Section(q + "-pi") + "}}";
    };
    auto file = CtrlFile::CreateInstance(File(channel("dev"), channel("stable")));
    for (QualityEnum q : {QUALITY_DEV, QUALITY_STABLE}) {
        const std::string name = q == QUALITY_DEV ? "dev" : "stable";
        SCOPED_TRACE(name);
        ExpectTagged(file->GetManagerUpdateSection(q, PLATFORM_WIN32), name + "-win32");
        ExpectTagged(file->GetManagerUpdateSection(q, PLATFORM_LINUX_X86), name + "-linux");
        ExpectTagged(file->GetManagerUpdateSection(q, PLATFORM_MAC_OSX), name + "-mac");
        ExpectTagged(file->GetLauncherUpdateSection(q), name + "-pi");
    }
}

// Files that are read, each with what it must yield.
TEST(CtrlFileTest, AcceptedFiles) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const ICtrlFile&)> check;
    };
    const Case cases[] = {
        {"dev manager with only win32 leaves the other platforms empty",
         File(R"({"manager": {"win32": )" + Section("w") + "}}", kEmptyChannel),
         [](const ICtrlFile& f) {
             ExpectTagged(f.GetManagerUpdateSection(QUALITY_DEV, PLATFORM_WIN32), "w");
             ExpectEmpty(f.GetManagerUpdateSection(QUALITY_DEV, PLATFORM_LINUX_X86));
             ExpectEmpty(f.GetManagerUpdateSection(QUALITY_DEV, PLATFORM_MAC_OSX));
             // The stable channel is looked at too, to show that a section read for dev does not
             // turn up in the other channel.
             ExpectEmpty(f.GetManagerUpdateSection(QUALITY_STABLE, PLATFORM_WIN32));
         }},
        {"a channel without launcher leaves its launcher section empty",
         File(kEmptyChannel, R"({"manager": {}, "launcher": {"pi": )" + Section("p") + "}}"),
         [](const ICtrlFile& f) {
             ExpectEmpty(f.GetLauncherUpdateSection(QUALITY_DEV));
             ExpectTagged(f.GetLauncherUpdateSection(QUALITY_STABLE), "p");
         }},
        {"a version part above 2^32 is kept in full",
         File(R"({"manager": {"linux_x86": )" + Section("big", "8589934593") + "}}", kEmptyChannel),
         [](const ICtrlFile& f) {
             // The value is 2^33 + 1. Cut to 32 bits it would become 1, the usual major of
             // Section(), so a lost upper half would look like an ordinary version.
             ExpectTagged(f.GetManagerUpdateSection(QUALITY_DEV, PLATFORM_LINUX_X86), "big", 8589934593LL);
         }},
        {"extra members and a third channel are ignored",
         R"({"note": "x", "v1": {"beta": {"manager": 5}, "dev": {"manager": {"win32": {"ver": {"major": 1,)"
         R"( "minor": 1, "build": 2, "rc": true}, "sha512": "sha-x", "length": 100, "url": "http://host/x",)"
         R"( "mirror": "http://elsewhere/"}, "ios": 3}}, "stable": {"manager": {}, "extra": []}}})",
         [](const ICtrlFile& f) { ExpectTagged(f.GetManagerUpdateSection(QUALITY_DEV, PLATFORM_WIN32), "x"); }},
        {"texts beyond ASCII come back as UTF-8",
         File(R"({"manager": {"mac_osx": {"ver": {"major": 0, "minor": 0, "build": 1}, "sha512": "\u00e9",)"
              R"( "length": -1, "url": "http://h/\u65e5"}}})",
              kEmptyChannel),
         [](const ICtrlFile& f) {
             const CtrlFileUpdateSection* s = f.GetManagerUpdateSection(QUALITY_DEV, PLATFORM_MAC_OSX);
             EXPECT_EQ(s->sha512, "\xc3\xa9");
             EXPECT_EQ(s->url, "http://h/\xe6\x97\xa5");
             EXPECT_EQ(s->length, -1);  // taken as it is; the download finds the fault
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ICtrlFile> file;
        // An assertion rather than an expectation, because the check below dereferences the file,
        // which stays null when CreateInstance throws.
        ASSERT_NO_THROW(file = CtrlFile::CreateInstance(c.text));
        c.check(*file);
    }
}

// Files refused as a whole, with the exact message.
TEST(CtrlFileTest, RefusedFiles) {
    // Which message comes depends on how far the reading got: the first is for text that does not
    // parse as JSON, the second for JSON that parses but lacks a required member or holds one of
    // the wrong type.
    const char kParse[] = "Unable to parse control file!  This may be a problem with the Korvid server.";
    const char kCast[] = "Invalid JSON cast";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string good = Section("g");
    // Each row breaks one thing, most of them in the dev channel with an empty but valid stable
    // one beside it. The "cut off" row keeps 20 characters, {"v1": {"dev": {"man, and so ends
    // inside a key.
    const Case cases[] = {
        {"not JSON", "v1: dev", kParse},
        {"empty text", "", kParse},
        {"cut off", File(kEmptyChannel, kEmptyChannel).substr(0, 20), kParse},
        {"root is an array", R"([{"v1": {}}])", kCast},
        {"no v1", R"({"v2": {}})", kCast},
        {"v1 is a string", R"({"v1": "dev"})", kCast},
        {"no stable channel", R"({"v1": {"dev": {"manager": {}}}})", kCast},
        {"no dev channel", R"({"v1": {"stable": {"manager": {}}}})", kCast},
        {"channel without manager", File(R"({"launcher": {"pi": )" + good + "}}", kEmptyChannel), kCast},
        {"manager is an array", File(R"({"manager": []})", kEmptyChannel), kCast},
        {"launcher without pi", File(R"({"manager": {}, "launcher": {}})", kEmptyChannel), kCast},
        {"launcher is a string", File(R"({"manager": {}, "launcher": "pi"})", kEmptyChannel), kCast},
        {"serial as a string", R"({"serial": "5", "v1": {"dev": {"manager": {}}, "stable": {"manager": {}}}})", kCast},
        {"expiry as a real", R"({"expires": 1.5, "v1": {"dev": {"manager": {}}, "stable": {"manager": {}}}})", kCast},
        {"length as a string",
         File(R"({"manager": {"win32": {"ver": {"major": 1, "minor": 0, "build": 0}, "sha512": "a",)"
              R"( "length": "100", "url": "http://h/"}}})",
              kEmptyChannel),
         kCast},
        {"major as a real",
         File(R"({"manager": {"win32": {"ver": {"major": 1.0, "minor": 0, "build": 0}, "sha512": "a",)"
              R"( "length": 100, "url": "http://h/"}}})",
              kEmptyChannel),
         kCast},
        {"section without url",
         File(R"({"manager": {"win32": {"ver": {"major": 1, "minor": 0, "build": 0}, "sha512": "a",)"
              R"( "length": 100}}})",
              kEmptyChannel),
         kCast},
        {"version without build",
         File(R"({"manager": {"win32": {"ver": {"major": 1, "minor": 0}, "sha512": "a", "length": 100,)"
              R"( "url": "http://h/"}}})",
              kEmptyChannel),
         kCast},
        {"sha512 as a number",
         File(R"({"manager": {"win32": {"ver": {"major": 1, "minor": 0, "build": 0}, "sha512": 5,)"
              R"( "length": 100, "url": "http://h/"}}})",
              kEmptyChannel),
         kCast},
        // The development channel reads well; the stable one fails: nothing
        // is kept.
        {"stable fails after dev was read",
         File(R"({"manager": {"win32": )" + good + "}}", R"({"manager": {"win32": {"ver": 1}}})"), kCast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_MSG(CtrlFile::CreateInstance(c.text), c.message);
    }
}

// The serial and the expiry time sit beside "v1"; a file without them (any
// file published before they existed) reads as 0 for both.
TEST(CtrlFileTest, TheStampIsReadFromTheRoot) {
    // The stamp is a piece of JSON pasted in before "v1", so each one that is not empty has to end
    // with a comma. The empty one leaves a file with neither member.
    struct Case {
        const char* name;
        std::string stamp;
        int64_t serial;
        int64_t expires;
    };
    const Case cases[] = {
        {"none", "", 0, 0},
        {"serial only", R"("serial": 1734300000, )", 1734300000, 0},
        {"both", R"("serial": 7, "expires": 1742076000, )", 7, 1742076000},
        {"beyond 32 bits", R"("serial": 99999999999, )", 99999999999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "{" + c.stamp + R"("v1": {"dev": {"manager": {}}, "stable": {"manager": {}}}})";
        // The stamp is read in two ways, straight from the text and from the finished file, and
        // both have to agree with the row.
        const CtrlFileStamp read = CtrlFile::ReadStamp(text);
        EXPECT_EQ(read.serial, c.serial);
        EXPECT_EQ(read.expires, c.expires);
        std::shared_ptr<ICtrlFile> file = CtrlFile::CreateInstance(text);
        // The file is held through its interface, so it is cast down to reach GetStamp().
        // static_cast does not check this; it relies on CreateInstance making a CtrlFile.
        EXPECT_EQ(static_cast<CtrlFile*>(file.get())->GetStamp().serial, c.serial);
        EXPECT_EQ(static_cast<CtrlFile*>(file.get())->GetStamp().expires, c.expires);
    }
    // Text that is no JSON object has no stamp; ReadStamp never refuses it.
    EXPECT_EQ(CtrlFile::ReadStamp("not json").serial, 0);
    // This one is valid JSON with an array as its root. CreateInstance refuses such a root, but
    // here it just yields a serial of 0.
    EXPECT_EQ(CtrlFile::ReadStamp("[1]").serial, 0);
}

TEST(CtrlFileTest, GettersRefuseValuesOutsideTheirEnumerations) {
    // Both channels are present and empty, and a valid request would get an empty section. The
    // exceptions below can therefore only come from the arguments: a channel or platform past the
    // last one, and a channel below the first.
    auto file = CtrlFile::CreateInstance(File(kEmptyChannel, kEmptyChannel));
    EXPECT_THROW(file->GetManagerUpdateSection(static_cast<QualityEnum>(2), PLATFORM_WIN32), std::out_of_range);
    EXPECT_THROW(file->GetManagerUpdateSection(QUALITY_DEV, static_cast<PlatformEnum>(3)), std::out_of_range);
    EXPECT_THROW(file->GetLauncherUpdateSection(static_cast<QualityEnum>(-1)), std::out_of_range);
}

}  // namespace
