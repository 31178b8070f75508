// The settings file: its exact one-line text, reading it back, every load
// and save failure, and the replace-as-a-whole save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "services/Config.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/streams/VekMemoryStream.h"
#include "vek/json/vek_json.h"
#include "vek/text/vekm_utf8.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

// Drives the settings object through real files in a temporary folder and through in-memory or
// read-only streams, comparing exact bytes and the values read back. WriteSettings plants raw
// text, Load takes it in, and SavedText saves and returns the resulting bytes, so a test runs from
// text to getters, from setters to text, or both. Where a load may keep or drop old values, the
// test first sets something that differs from the default, since otherwise the two outcomes would
// look the same.
class ConfigTest : public ::testing::Test {
protected:
    // Load and Save are given the folder as a wide string and add the file name themselves;
    // SettingsPath is the narrow path of that same file.
    std::wstring Folder() const { return vekm::str_conv(dir_.path()); }
    std::string SettingsPath() const { return dir_.file("config.json.txt"); }
    void WriteSettings(const std::string& text) const { dir_.write("config.json.txt", text); }

    std::shared_ptr<IConfig> Loaded(const std::string& text) const {
        WriteSettings(text);
        auto config = Config::GetInstance();
        config->Load(Folder());
        return config;
    }

    // Returns the file's raw bytes rather than parsed values, so key order, escaping and leftover
    // bytes all count. It overwrites the settings file, so planted text must be loaded before this
    // is called.
    std::string SavedText(IConfig* config) const {
        config->Save(Folder());
        return ReadFileBytes(SettingsPath());
    }

    korvid_test::TempDir dir_;
    std::shared_ptr<IConfig> config_ = Config::GetInstance();
};

TEST_F(ConfigTest, FirstStartHasDefaultsAndSavesAnEmptyObject) {
    config_->Load(Folder());
    EXPECT_FALSE(config_->GetUpdatesExpanded());
    EXPECT_FALSE(config_->GetShowAdvanced());
    EXPECT_EQ(config_->GetQuality(), QUALITY_STABLE);
    EXPECT_EQ(config_->GetCtrlHttpETag(), "");
    EXPECT_EQ(config_->GetCtrlHttpLastModified(), "");
    // Defaults come from the getters and are not stored: a key that was never set is left out of
    // the file.
    EXPECT_EQ(SavedText(config_.get()), R"({"config_v1":{}})");
}

TEST_F(ConfigTest, FlagsAreSavedOnOneLineInKeyOrderAndReadBack) {
    // An explicit false is stored as "0", unlike a flag never set, which has no key at all. The
    // setters run in reverse key order here, so the sorted output cannot come from call order.
    config_->SetUpdatesExpanded(false);
    config_->SetShowAdvanced(true);
    config_->SetQuality(QUALITY_DEV);
    EXPECT_EQ(SavedText(config_.get()), R"({"config_v1":{"DevEnabled":"1","ShowAdvanced":"1","UpdatesExpanded":"0"}})");

    auto again = Config::GetInstance();
    again->Load(Folder());
    EXPECT_EQ(again->GetQuality(), QUALITY_DEV);
    EXPECT_TRUE(again->GetShowAdvanced());
    EXPECT_FALSE(again->GetUpdatesExpanded());

    again->SetQuality(QUALITY_STABLE);
    EXPECT_EQ(again->GetQuality(), QUALITY_STABLE);
}

// Servers send entity tags with quotes; dates and other validators may hold
// anything a header can.
TEST_F(ConfigTest, ValidatorsAreEscapedAndReadBackUnchanged) {
    // The tag itself is W/"5e1-\abc"; its quotes and its backslash each need a JSON escape.
    const std::string etag = "W/\"5e1-\\abc\"";
    const std::string modified = "Tue, 15 Nov 1994 08:12:31 GMT\t\x01 caf\xC3\xA9";
    config_->SetCtrlHttpETag(etag);
    config_->SetCtrlHttpLastModified(modified);
    config_->SetUpdatesExpanded(true);
    config_->SetShowAdvanced(false);
    config_->SetQuality(QUALITY_STABLE);
    EXPECT_EQ(SavedText(config_.get()),
              "{\"config_v1\":{\"CtrlETag\":\"W/\\\"5e1-\\\\abc\\\"\","
              "\"CtrlLastModified\":\"Tue, 15 Nov 1994 08:12:31 GMT\\t\\u0001 caf\xC3\xA9\","
              "\"DevEnabled\":\"0\",\"ShowAdvanced\":\"0\",\"UpdatesExpanded\":\"1\"}}");

    auto again = Config::GetInstance();
    again->Load(Folder());
    EXPECT_EQ(again->GetCtrlHttpETag(), etag);
    EXPECT_EQ(again->GetCtrlHttpLastModified(), modified);
    EXPECT_TRUE(again->GetUpdatesExpanded());
}

TEST_F(ConfigTest, FlagsReadAsNumbers) {
    // A value is true when a nonzero number is found in it. "yes" has no digits and "00" is zero,
    // so both are false; "on 2" is true, so the number need not come first.
    const struct {
        const char* stored;
        bool value;
    } cases[] = {{"1", true}, {"7", true}, {"0", false}, {"", false}, {"yes", false}, {"00", false}, {"on 2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The same text goes under all three keys, so the three getters must agree on how it
        // reads.
        auto config = Loaded(std::string(R"({"config_v1":{"ShowAdvanced":")") + c.stored + R"(","UpdatesExpanded":")" +
                             c.stored + R"(","DevEnabled":")" + c.stored + R"("}})");
        EXPECT_EQ(config->GetShowAdvanced(), c.value);
        EXPECT_EQ(config->GetUpdatesExpanded(), c.value);
        EXPECT_EQ(config->GetQuality(), c.value ? QUALITY_DEV : QUALITY_STABLE);
    }
}

TEST_F(ConfigTest, LoadReplacesEveryValueAndIgnoresOtherMembers) {
    config_->SetShowAdvanced(true);
    config_->SetCtrlHttpETag("old");
    // ShowAdvanced and CtrlETag are absent here, so their old values must go: a load replaces, it
    // does not merge. The "other" member is passed over and does not come back in the save.
    WriteSettings(R"({"other":[1,2],"config_v1":{"UpdatesExpanded":"1","Unknown":"x","UpdatesExpanded":"0"}})");
    config_->Load(Folder());
    EXPECT_FALSE(config_->GetShowAdvanced());
    EXPECT_EQ(config_->GetCtrlHttpETag(), "");
    // A key given twice keeps its last value; unknown keys are kept and saved.
    EXPECT_EQ(SavedText(config_.get()), R"({"config_v1":{"Unknown":"x","UpdatesExpanded":"0"}})");
}

TEST_F(ConfigTest, MissingFileKeepsTheCurrentValues) {
    config_->SetShowAdvanced(true);
    // No file is no error: nothing is thrown and the flag stays set, whereas a readable file
    // without config_v1 resets it.
    config_->Load(Folder());
    EXPECT_TRUE(config_->GetShowAdvanced());
}

// Any JSON without our member is not a settings file of ours: the program
// starts on the defaults rather than refusing to start.
TEST_F(ConfigTest, RootWithoutSettingsObjectCountsAsNoSettings) {
    config_->SetShowAdvanced(true);
    WriteSettings(R"({"config_v2":{"ShowAdvanced":"1"}})");
    config_->Load(Folder());
    EXPECT_FALSE(config_->GetShowAdvanced());
    EXPECT_EQ(SavedText(config_.get()), R"({"config_v1":{}})");
}

TEST_F(ConfigTest, BadFilesThrowAndKeepTheCurrentValues) {
    // Both closing braces are missing.
    const char* notJson = R"({"config_v1":{"ShowAdvanced":"1")";
    vek_json parser;
    // The parse has to fail before the table below is built, because its first row takes the
    // expected message from this parser. That ties Load to passing the parser's message on, not to
    // its wording.
    ASSERT_EQ(parser.parse(notJson, static_cast<uint32_t>(std::string(notJson).size())), nullptr);
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {notJson, parser.get_last_error_msg()},
        {R"({"config_v1":{}})" + std::string(Config::kMaxFileBytes, ' '),
         "Parse error: settings file larger than 2097152 bytes"},
        {"", "Parse error: '[' or '{' expected near end of file (line:1 column:0 position:0)"},
        {R"([{"config_v1":{}}])", "Invalid JSON cast"},
        {R"({"config_v1":["ShowAdvanced","0"]})", "Invalid JSON cast"},
        {R"({"config_v1":"ShowAdvanced"})", "Invalid JSON cast"},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters to keep the row of over two million spaces out of the failure
        // output.
        SCOPED_TRACE(c.text.substr(0, 40));
        auto config = Config::GetInstance();
        config->SetShowAdvanced(true);
        WriteSettings(c.text);
        // These failures all come before any setting is read, so the old values must survive; a
        // bad value inside config_v1 behaves differently.
        EXPECT_THROW_MSG(config->Load(Folder()), c.message);
        EXPECT_TRUE(config->GetShowAdvanced());
    }
}

TEST_F(ConfigTest, FileAtTheSizeBoundIsRead) {
    const std::string text = R"({"config_v1":{"ShowAdvanced":"1"}})";
    // The bound is inclusive: 34 bytes of JSON plus 2097118 spaces make exactly 2097152. The
    // spaces are valid JSON padding, so size alone could cause a refusal.
    WriteSettings(text + std::string(Config::kMaxFileBytes - text.size(), ' '));
    config_->Load(Folder());
    EXPECT_TRUE(config_->GetShowAdvanced());
}

// A device is no settings file: a link to one counts as no file at all,
// rather than a read without end.
TEST_F(ConfigTest, LinkToAnEndlessDeviceCountsAsNoFile) {
    std::filesystem::create_symlink("/dev/zero", SettingsPath());
    config_->SetShowAdvanced(true);
    config_->Load(Folder());
    EXPECT_TRUE(config_->GetShowAdvanced());
}

// The save writes a file of its own and renames it into place: a link left
// at either name is replaced, never written through.
TEST_F(ConfigTest, SaveNeverWritesThroughAPlantedLink) {
    const std::string victim = dir_.write("outside/victim", "precious");
    for (const std::string& linkAt : {SettingsPath() + ".tmp", SettingsPath()}) {
        SCOPED_TRACE(linkAt);
        // The first round leaves a regular file at the settings path, and create_symlink fails on
        // a name that exists. Removing a name that is absent, as in the first round, does not
        // throw.
        std::filesystem::remove(linkAt);
        std::filesystem::create_symlink(victim, linkAt);
        config_->SetShowAdvanced(true);
        EXPECT_EQ(SavedText(config_.get()), R"({"config_v1":{"ShowAdvanced":"1"}})");
        EXPECT_FALSE(std::filesystem::is_symlink(SettingsPath()));
        EXPECT_EQ(ReadFileBytes(victim), "precious");
    }
}

TEST_F(ConfigTest, ValueOfAnotherKindThrowsKeepingOnlyEarlierSettings) {
    config_->SetCtrlHttpETag("old");
    // Old values are cleared first, then keys are applied in order: DevEnabled takes effect, the
    // bare number in ShowAdvanced throws, and UpdatesExpanded is never reached.
    WriteSettings(R"({"config_v1":{"DevEnabled":"1","ShowAdvanced":1,"UpdatesExpanded":"1"}})");
    EXPECT_THROW_MSG(config_->Load(Folder()), "Invalid JSON cast");
    EXPECT_EQ(config_->GetQuality(), QUALITY_DEV);
    EXPECT_FALSE(config_->GetUpdatesExpanded());
    EXPECT_EQ(config_->GetCtrlHttpETag(), "");
}

TEST_F(ConfigTest, StreamSaveWritesAtTheStartWithoutTruncating) {
    // Longer than the 32 bytes saved below, so the last 8 # characters must remain.
    const std::string old(40, '#');
    auto stream = VekMemStreamFactory::CreateInstance(old.data(), static_cast<uint32_t>(old.size()));
    // Standing at the end, the stream would get the text appended if Save did not go back to the
    // start itself.
    stream->Seek(0, VEK_SEEK_END);
    config_->SetQuality(QUALITY_DEV);
    config_->Save(stream.get());

    stream->Seek(0, VEK_SEEK_START);
    const std::string text = R"({"config_v1":{"DevEnabled":"1"}})";
    EXPECT_EQ(StreamHelpers::StreamToString(stream.get()), text + old.substr(text.size()));

    // Load starts from the beginning too, wherever the stream stands.
    auto again = Config::GetInstance();
    auto exact = VekMemStreamFactory::CreateInstance(text.data(), static_cast<uint32_t>(text.size()));
    exact->Seek(0, VEK_SEEK_END);
    again->Load(exact.get());
    EXPECT_EQ(again->GetQuality(), QUALITY_DEV);
}

TEST_F(ConfigTest, ShortStreamWriteFails) {
    WriteSettings("");
    // Writes to a read-only stream store nothing, and Save must turn that short count into an
    // exception.
    auto readOnly = VekFileStreamFactory::CreateInstance(SettingsPath(), VEK_OPEN_READ);
    EXPECT_THROW_MSG(config_->Save(readOnly.get()), "Save failed");
}

TEST_F(ConfigTest, SaveReplacesALongerFileWhole) {
    // Unlike a stream save, a folder save must leave no tail of the old 500 bytes.
    WriteSettings(std::string(500, 'x'));
    EXPECT_EQ(SavedText(config_.get()), R"({"config_v1":{}})");
    EXPECT_FALSE(PathExists(dir_.file("config.json.txt.tmp")));
}

TEST_F(ConfigTest, SaveIntoMissingFolderCannotCreateTheFile) {
    const std::wstring missing = Folder() + L"/no/such/folder";
    EXPECT_THROW_MSG(config_->Save(missing), "Unable to create config file");
}

// The new text is written beside the old file; a save that cannot finish
// leaves the old file exactly as it was and no stray file behind.
TEST_F(ConfigTest, FailedSaveLeavesThePreviousFileAsItWas) {
    const std::string previous = R"({"config_v1":{"ShowAdvanced":"1"}})";
    WriteSettings(previous);
    // A folder at the temporary name blocks the save before the old file is touched.
    dir_.mkdir("config.json.txt.tmp");
    config_->SetQuality(QUALITY_DEV);
    EXPECT_THROW_MSG(config_->Save(Folder()), "Unable to create config file");
    EXPECT_EQ(ReadFileBytes(SettingsPath()), previous);
}

// A folder in place of the settings file: the file cannot be created.
TEST_F(ConfigTest, SaveThatCannotReplaceTheFileFailsAndCleansUp) {
    // Here the temporary file can be written, but a file cannot be renamed over a folder, so the
    // failure comes later and the temporary file must be removed.
    dir_.write("config.json.txt/keep", "folder in the way");
    EXPECT_THROW_MSG(config_->Save(Folder()), "Unable to create config file");
    EXPECT_FALSE(PathExists(dir_.file("config.json.txt.tmp")));
    EXPECT_EQ(ReadFileBytes(dir_.file("config.json.txt/keep")), "folder in the way");
}

// The window thread changes flags while the worker thread reads the
// validators; each call holds the object's lock.
TEST_F(ConfigTest, CallsFromTwoThreadsDoNotInterfere) {
    std::thread reader([this] {
        for (int i = 0; i < 2000; ++i) {
            const std::string etag = config_->GetCtrlHttpETag();
            // Empty is what the reader sees before the first set; anything but these three values
            // would be a torn read. A failed ASSERT leaves only this lambda, so the join below
            // still happens.
            ASSERT_TRUE(etag.empty() || etag == "\"abc\"" || etag == "\"defgh-longer-tag\"") << etag;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // The tags are 5 and 18 characters long, so a mix of old and new content would show.
        config_->SetCtrlHttpETag(i % 2 ? "\"abc\"" : "\"defgh-longer-tag\"");
        config_->SetShowAdvanced(i % 3 == 0);
    }
    reader.join();
    auto stream = VekMemStreamFactory::CreateInstance();
    config_->Save(stream.get());
}

}  // namespace
