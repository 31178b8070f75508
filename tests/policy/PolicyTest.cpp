// The policy model and the exact text of policy.json.txt, both directions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "policy/Policy.h"
#include "policy/PolicyFactory.h"
#include "support/Matchers.h"

// Readable failure output for entry maps.
void PrintTo(const PolicyEntry& entry, std::ostream* os) {
    *os << "{isRequired " << entry.isRequired << ", instantSeeking " << entry.instantSeeking << "}";
}

namespace {

// The full text is compared, so tabs, the space after each colon and the missing final newline all
// count. It serves as expected output and as input, and its first 40 characters, which end just
// after the opening quote of the first image name, make the CutOff case below.
const char kTwoImagesText[] =
    "{\n"
    "\t\"default\": \"a.ldimg\",\n"
    "\t\"discs\": {\n"
    "\t\t\"a.ldimg\": {\n"
    "\t\t\t\"isRequired\": true,\n"
    "\t\t\t\"instantSeeking\": false\n"
    "\t\t},\n"
    "\t\t\"b.ldimg\": {\n"
    "\t\t\t\"isRequired\": true,\n"
    "\t\t\t\"instantSeeking\": true\n"
    "\t\t}\n"
    "\t}\n"
    "}";

// With no entries the braces of "discs" still stand on their own lines with an empty line between
// them, not as {}.
const char kEmptyText[] =
    "{\n"
    "\t\"default\": \"\",\n"
    "\t\"discs\": {\n"
    "\n"
    "\t}\n"
    "}";

// GoogleTest builds a new fixture object for each TEST_F, so each test fetches the factory again
// and makes its own policy.
class PolicyTest : public ::testing::Test {
protected:
    std::shared_ptr<IPolicyFactory> factory_ = PolicyFactory::GetInstance();
};

TEST_F(PolicyTest, WritesTheFixedLayout) {
    auto policy = factory_->CreateEmpty();
    EXPECT_EQ(policy->SerializeToJson(), kEmptyText);

    // The same policy object is filled after it was written once, so the second text also shows
    // that writing does not freeze the first result.
    policy->SetDefaultImageName(L"a.ldimg");
    // Inserted out of order: the file lists images in name order.
    policy->SetAllEntries({{L"b.ldimg", {true, true}}, {L"a.ldimg", {true, false}}});
    EXPECT_EQ(policy->SerializeToJson(), kTwoImagesText);
}

TEST_F(PolicyTest, ReadsWhatItWrites) {
    auto policy = factory_->Deserialize(kTwoImagesText);
    EXPECT_EQ(policy->GetDefaultImageName(), L"a.ldimg");
    // The braces give isRequired first and instantSeeking second, so {true, false} is the a.ldimg
    // block of the text.
    const PolicyEntryMap expected{{L"a.ldimg", {true, false}}, {L"b.ldimg", {true, true}}};
    EXPECT_EQ(policy->GetAllEntries(), expected);
    EXPECT_EQ(policy->SerializeToJson(), kTwoImagesText);
}

// Names a user may give files: quotes, backslashes, accents, CJK, case pairs.
TEST_F(PolicyTest, UnusualNamesSurviveARoundTrip) {
    auto policy = factory_->CreateEmpty();
    policy->SetDefaultImageName(L"Dragon's \"Lair\".ldimg");
    // Quotes, backslash and tab have to be escaped to stay valid JSON, and A.ldimg and a.ldimg
    // must stay two keys. The flags cover all four combinations, so a swapped or dropped flag
    // shows up in the comparison.
    const PolicyEntryMap entries{{L"Dragon's \"Lair\".ldimg", {true, true}},
                                 {L"back\\slash.ldimg", {false, true}},
                                 {L"caf\u00e9.ldimg", {true, false}},
                                 {L"\u4e2d\u6587.ldimg", {false, false}},
                                 {L"A.ldimg", {true, false}},
                                 {L"a.ldimg", {false, true}},
                                 {L"tab\there.ldimg", {true, true}}};
    policy->SetAllEntries(entries);

    auto back = factory_->Deserialize(policy->SerializeToJson());
    EXPECT_EQ(back->GetDefaultImageName(), L"Dragon's \"Lair\".ldimg");
    EXPECT_EQ(back->GetAllEntries(), entries);
}

TEST_F(PolicyTest, EntriesAreOrderedByCodeUnitAndCaseSensitive) {
    auto policy = Policy::CreateInstance(
        R"({"default": "", "discs": {"b.ldimg": {}, "a.ldimg": {}, "B.ldimg": {}, "\u00e9.ldimg": {}}})");
    std::wstring order;
    for (const auto& entry : policy->GetAllEntries()) order += entry.first.substr(0, 1);
    EXPECT_EQ(order, L"Bab\u00e9");
}

// Clearing the returned map must leave the policy's own two entries alone; a change takes effect
// only through SetAllEntries.
TEST_F(PolicyTest, EntriesAreHandedOutAsCopies) {
    auto policy = factory_->Deserialize(kTwoImagesText);
    auto entries = policy->GetAllEntries();
    entries.clear();
    EXPECT_EQ(policy->GetAllEntries().size(), 2u);
}

// One file text and the policy it must give. The name becomes the last part of the test name, so
// it must be unique in the list and hold only letters, digits and underscores.
struct ReadCase {
    const char* name;
    const char* text;
    std::wstring defaultName;
    PolicyEntryMap entries;
};

class PolicyReadTest : public ::testing::TestWithParam<ReadCase> {};

// Comparing the whole map also catches entries that should not be there.
TEST_P(PolicyReadTest, ReadsDefaultAndEntries) {
    auto policy = Policy::CreateInstance(GetParam().text);
    EXPECT_EQ(policy->GetDefaultImageName(), GetParam().defaultName);
    EXPECT_EQ(policy->GetAllEntries(), GetParam().entries);
}

// A name in "required" starts as {true, false}; "discs" then changes only the flags it states. So
// required a.ldimg with instantSeeking true in "discs" ends as {true, true}, while the same member
// without "required" gives {false, true}. Both lists may be absent, but "default" is present in
// each case, even if empty.
INSTANTIATE_TEST_SUITE_P(
    Files, PolicyReadTest,
    ::testing::Values(
        ReadCase{"DefaultOnly", R"({"default": ""})", L"", {}},
        ReadCase{"DefaultNeedNotNameAnEntry", R"({"default": "gone.ldimg", "discs": {}})", L"gone.ldimg", {}},
        ReadCase{"OlderRequiredForm",
                 R"({"default": "a.ldimg", "required": ["a.ldimg"]})",
                 L"a.ldimg",
                 {{L"a.ldimg", {true, false}}}},
        ReadCase{"RequiredThenDiscsAddsInstantSeeking",
                 R"({"default": "", "required": ["a.ldimg"], "discs": {"a.ldimg": {"instantSeeking": true}}})",
                 L"",
                 {{L"a.ldimg", {true, true}}}},
        // "discs" is applied after "required" wherever it stands in the file.
        ReadCase{"DiscsBeforeRequiredStillWins",
                 R"({"discs": {"a.ldimg": {"isRequired": false}}, "required": ["a.ldimg"], "default": ""})",
                 L"",
                 {{L"a.ldimg", {false, false}}}},
        ReadCase{"OnlyInstantSeekingLeavesIsRequiredFalse",
                 R"({"default": "", "discs": {"a.ldimg": {"instantSeeking": true}}})",
                 L"",
                 {{L"a.ldimg", {false, true}}}},
        ReadCase{"UnknownMembersAreIgnored",
                 R"({"version": 3, "default": "a", "discs": {"a": {"colour": "red", "isRequired": true}}})",
                 L"a",
                 {{L"a", {true, false}}}},
        ReadCase{"MemberNamesAreExact",
                 R"({"default": "", "discs": {"a": {"IsRequired": true, "instantseeking": true}}})",
                 L"",
                 {{L"a", {false, false}}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(PolicyTest, UnknownMembersAreNotWrittenBack) {
    auto policy = factory_->Deserialize(
        R"({"default": "a.ldimg", "extra": 1, "required": ["b.ldimg"], "discs": {"a.ldimg": {"colour": "red"}}})");
    // Replaces the entries read from both lists. The text then holds just "default" and "discs":
    // "extra", "required" and "colour" are gone, though b.ldimg came in through "required".
    policy->SetAllEntries({{L"a.ldimg", {true, false}}, {L"b.ldimg", {true, true}}});
    EXPECT_EQ(policy->SerializeToJson(), kTwoImagesText);
}

// The text is a std::string because the CutOff case is built with substr; the raw literals convert
// to it.
struct ErrorCase {
    const char* name;
    std::string text;
    const char* message;
};

class PolicyErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Reading directly and reading through the factory must fail with the same message.
TEST_P(PolicyErrorTest, FailsWithTheExactMessage) {
    EXPECT_THROW_MSG(Policy::CreateInstance(GetParam().text), GetParam().message);
    EXPECT_THROW_MSG(PolicyFactory::GetInstance()->Deserialize(GetParam().text), GetParam().message);
}

// Text that does not parse, an absent "default" and a value of the wrong type each have their own
// message behind the common prefix. A null "default" counts as a wrong type, not as absent. The
// last case is an ordinary literal so that its \x escapes become bytes: a four-byte UTF-8
// sequence, which stands for a character above U+FFFF.
INSTANTIATE_TEST_SUITE_P(
    Files, PolicyErrorTest,
    ::testing::Values(
        ErrorCase{"Empty", "", "Parsing JSON failed: JSON parse fail"},
        ErrorCase{"NotJson", "default = a.ldimg", "Parsing JSON failed: JSON parse fail"},
        ErrorCase{"CutOff", std::string(kTwoImagesText).substr(0, 40), "Parsing JSON failed: JSON parse fail"},
        ErrorCase{"MissingDefault", R"({"discs": {}})", "Parsing JSON failed: Missing 'default' string"},
        ErrorCase{"DefaultIsNumber", R"({"default": 5})", "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"DefaultIsNull", R"({"default": null})", "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"RootIsArray", R"(["default"])", "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"RequiredNotArray", R"({"default": "", "required": "a"})", "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"RequiredHoldsNumber", R"({"default": "", "required": [1]})",
                  "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"DiscsNotObject", R"({"default": "", "discs": []})", "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"DiscValueNotObject", R"({"default": "", "discs": {"a": true}})",
                  "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"FlagIsString", R"({"default": "", "discs": {"a": {"isRequired": "yes"}}})",
                  "Parsing JSON failed: Invalid JSON cast"},
        ErrorCase{"NameBeyondBasicPlane", "{\"default\": \"\xF0\x9F\x98\x80.ldimg\"}",
                  "Parsing JSON failed: wstring does not have enough precision for correct UTF8 conversion"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
