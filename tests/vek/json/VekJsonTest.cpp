/*
 * Checks the JSON model in both directions: Parse turns text into a tree of shared
 * vek_json_generic nodes, and vek_json::dump turns such a tree back into text. The parse tests
 * reach values through the To casts, which throw on the wrong kind, and see a syntax error as a
 * null root plus get_last_error_msg on the same vek_json. The dump tests build trees by hand and
 * compare the whole output, so each tab, line break and digit counts. A round trip and a run over
 * a folder of sample files join the two halves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/Matchers.h"
#include "vek/json/vek_json.h"

namespace {

namespace fs = std::filesystem;
using Node = std::shared_ptr<vek_json_generic>;

// The size is passed on its own, so text with NUL bytes inside reaches the parser whole. A syntax
// error comes back as null, but a character too wide for the model throws, so callers have two
// kinds of failure to handle.
Node Parse(vek_json& doc, const std::string& text) { return doc.parse(text.data(), text.size()); }

// Appends without looking for an equal key, so a test can build an object with repeated keys,
// which parsing would have merged. The order of the calls is the order in which dump writes the
// members.
void Add(const std::shared_ptr<vek_json_object>& object, const std::wstring& key, Node value) {
    object->GetChildren().push_back({key, std::move(value)});
}

TEST(VekJsonParseTest, SyntaxErrorsCarryJanssonsPlace) {
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", "Parse error: '[' or '{' expected near end of file (line:1 column:0 position:0)"},
        {"bare number", "42", "Parse error: '[' or '{' expected near '42' (line:1 column:2 position:2)"},
        {"two objects", "{}\n{}", "Parse error: end of file expected near '{' (line:2 column:1 position:4)"},
        {"byte-order mark", "\xEF\xBB\xBF{}",
         "Parse error: '[' or '{' expected near '\xEF\xBB\xBF' (line:1 column:1 position:3)"},
        {"nul escape", "[\"a\\u0000\"]",
         "Parse error: \\u0000 is not allowed without JSON_ALLOW_NUL near '\"a\\u0000\"' (line:1 column:10 "
         "position:10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new vek_json for each case, since an old error text would otherwise survive into the
        // next one.
        vek_json doc;
        EXPECT_EQ(Parse(doc, c.text), nullptr);
        EXPECT_EQ(doc.get_last_error_msg(), c.message);
    }
}

TEST(VekJsonParseTest, FailedParseKeepsTheLastErrorUntilTheNext) {
    vek_json doc;
    EXPECT_EQ(doc.get_last_error_msg(), "");
    EXPECT_EQ(Parse(doc, "{"), nullptr);
    const std::string first = doc.get_last_error_msg();
    // Searching backwards from index 0 can only match at the very start, so this is a starts-with
    // test.
    EXPECT_EQ(first.rfind("Parse error: ", 0), 0u);
    EXPECT_NE(Parse(doc, "[]"), nullptr);
    // Success does not clear the text. Whether a parse worked must be judged by the returned
    // pointer, not by an empty message.
    EXPECT_EQ(doc.get_last_error_msg(), first);
}

TEST(VekJsonParseTest, MapsEveryKindOfValue) {
    vek_json doc;
    const std::string text =
        "{\"s\": \"caf\\u00e9 \xE2\x82\xAC\", \"i\": -12, \"d\": 1.5, \"t\": true, \"f\": false, \"n\": null,"
        " \"a\": [1, [], {}], \"o\": {\"k\": \"v\"}}";
    Node root = Parse(doc, text);
    ASSERT_NE(root, nullptr);
    // The reference points into the tree, so root has to stay alive as long as children is used.
    auto& children = root->ToObject()->GetChildren();
    ASSERT_EQ(children.size(), 8u);
    const wchar_t* keys[] = {L"s", L"i", L"d", L"t", L"f", L"n", L"a", L"o"};
    // The keys are not in alphabetical order, so a model that sorted its members would fail here.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(children[i].key, keys[i]);
    EXPECT_EQ(children[0].value->ToString()->GetValue(), L"caf\u00e9 \u20ac");
    EXPECT_EQ(children[1].value->ToInt()->GetValue(), -12);
    EXPECT_EQ(children[2].value->ToDouble()->GetValue(), 1.5);
    EXPECT_TRUE(children[3].value->ToBoolean()->GetValue());
    EXPECT_FALSE(children[4].value->ToBoolean()->GetValue());
    EXPECT_NE(children[5].value->ToNull(), nullptr);
    auto& array = children[6].value->ToArray()->GetChildren();
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[1]->GetType(), VEK_JSON_ARRAY);
    EXPECT_EQ(array[2]->GetType(), VEK_JSON_OBJECT);
    auto map = children[7].value->ToObject()->GetChildrenAsMap();
    EXPECT_EQ(map.at(L"k")->ToString()->GetValue(), L"v");
}

TEST(VekJsonParseTest, NumbersFollowJanssonsRules) {
    // The spelling picks the type, not the value: 1e2 is the whole number 100, yet its exponent
    // makes it a double, as the fraction does for 1.0. The two integers are the ends of the signed
    // 64-bit range.
    const struct {
        std::string text;
        vek_json_type type;
    } cases[] = {{"[9223372036854775807]", VEK_JSON_INT},
                 {"[-9223372036854775808]", VEK_JSON_INT},
                 {"[1e2]", VEK_JSON_DOUBLE},
                 {"[1.0]", VEK_JSON_DOUBLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vek_json doc;
        Node root = Parse(doc, c.text);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->ToArray()->GetChildren().at(0)->GetType(), c.type);
    }
    vek_json doc;
    Node big = Parse(doc, "[9223372036854775807]");
    EXPECT_EQ(big->ToArray()->GetChildren()[0]->ToInt()->GetValue(), INT64_MAX);
    // One above the largest 64-bit integer is refused outright; it is not turned into a double
    // with lost digits.
    EXPECT_EQ(Parse(doc, "[9223372036854775808]"), nullptr);
    EXPECT_EQ(doc.get_last_error_msg().rfind("Parse error: too big integer", 0), 0u) << doc.get_last_error_msg();
}

TEST(VekJsonParseTest, RepeatedKeyKeepsThePlaceOfTheFirstWithTheLastValue) {
    vek_json doc;
    Node root = Parse(doc, "{\"a\": 1, \"b\": 2, \"a\": 3}");
    ASSERT_NE(root, nullptr);
    auto& children = root->ToObject()->GetChildren();
    // The third pair writes its value into the slot of the first, so the list reads a = 3, b = 2,
    // with neither a third entry nor a moved to the end.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].key, L"a");
    EXPECT_EQ(children[0].value->ToInt()->GetValue(), 3);
    EXPECT_EQ(children[1].key, L"b");
}

TEST(VekJsonParseTest, CharactersBeyondTheBasicPlaneThrowAndKeepTheRoot) {
    vek_json doc;
    // The two escapes are the surrogate halves of U+1F600: 0x10000 + 0x3D * 0x400 + 0x200. The
    // next check sends the same character as four raw UTF-8 bytes and in a key, so keys and values
    // are both covered.
    EXPECT_THROW_MSG(Parse(doc, "[\"\\ud83d\\ude00\"]"),
                     "wstring does not have enough precision for correct UTF8 conversion");
    EXPECT_THROW_MSG(Parse(doc, "{\"\xF0\x9F\x98\x80\": 1}"),
                     "wstring does not have enough precision for correct UTF8 conversion");
    // This failure travels only as an exception; the error text stays as it was, here empty.
    EXPECT_EQ(doc.get_last_error_msg(), "");
}

TEST(VekJsonNodeTest, CastsToTheWrongKindThrow) {
    // The order matters: each index must equal the node's vek_json_type value, from 0 for an
    // object to 6 for null. The loop uses the index both as the expected type and as the one cast
    // that may succeed.
    Node nodes[] = {vek_json_object::GetInstance(),     vek_json_array::GetInstance(),
                    vek_json_string::GetInstance(L"x"), vek_json_int::GetInstance(1),
                    vek_json_double::GetInstance(1.0),  vek_json_boolean::GetInstance(true),
                    vek_json_null::GetInstance()};
    for (int kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        Node& n = nodes[kind];
        EXPECT_EQ(n->GetType(), kind);
        // Generic because each cast returns a different pointer type. Over the whole loop 49 casts
        // are tried: the 7 that match give back the node itself and the other 42 throw.
        const auto expect = [&](int target, auto cast) {
            if (target == kind) {
                // Compared as void pointers, the typed object must also start at the same address
                // as its generic base.
                EXPECT_EQ(static_cast<void*>(cast()), static_cast<void*>(n.get()));
            } else {
                EXPECT_THROW_MSG(cast(), "Invalid JSON cast");
            }
        };
        expect(0, [&] { return n->ToObject(); });
        expect(1, [&] { return n->ToArray(); });
        expect(2, [&] { return n->ToString(); });
        expect(3, [&] { return n->ToInt(); });
        expect(4, [&] { return n->ToDouble(); });
        expect(5, [&] { return n->ToBoolean(); });
        expect(6, [&] { return n->ToNull(); });
    }
    EXPECT_THROW_MSG(vek_json_generic::ThrowInvalidCastException(), "Invalid JSON cast");
}

TEST(VekJsonNodeTest, ChildrenAsMapKeepsTheFirstOfRepeatedKeys) {
    auto object = vek_json_object::GetInstance();
    Add(object, L"k", vek_json_int::GetInstance(1));
    Add(object, L"j", vek_json_int::GetInstance(2));
    Add(object, L"k", vek_json_int::GetInstance(3));
    auto map = object->GetChildrenAsMap();
    ASSERT_EQ(map.size(), 2u);
    // The first value wins here, the reverse of the parser, where the last one does. Code that
    // moves between list and map has to mind the difference when keys repeat.
    EXPECT_EQ(map.at(L"k")->ToInt()->GetValue(), 1);
    // The map is ordered by key, so j comes first although k was added before it.
    EXPECT_EQ(map.begin()->first, L"j");
}

TEST(VekJsonDumpTest, ManifestLayoutByteForByte) {
    auto version = vek_json_object::GetInstance();
    Add(version, L"major", vek_json_int::GetInstance(1));
    Add(version, L"minor", vek_json_int::GetInstance(0));
    Add(version, L"build", vek_json_int::GetInstance(25));
    auto root = vek_json_object::GetInstance();
    Add(root, L"version", version);
    // One tab per level, one space after the colon and no line break at the end. Members keep the
    // order in which they were added; sorted, build would come first.
    EXPECT_EQ(vek_json::dump(root),
              "{\n\t\"version\": {\n\t\t\"major\": 1,\n\t\t\"minor\": 0,\n\t\t\"build\": 25\n\t}\n}");
}

TEST(VekJsonDumpTest, EmptyContainersAndNesting) {
    // An empty container still gets the line break after its opening bracket and the one before
    // its closing bracket, which leaves a blank line between them.
    EXPECT_EQ(vek_json::dump(vek_json_object::GetInstance()), "{\n\n}");
    EXPECT_EQ(vek_json::dump(vek_json_array::GetInstance()), "[\n\n]");
    auto root = vek_json_object::GetInstance();
    Add(root, L"list", vek_json_array::GetInstance());
    // The closing bracket of the inner list is indented to its own level, while the blank line
    // carries no tab.
    EXPECT_EQ(vek_json::dump(root), "{\n\t\"list\": [\n\n\t]\n}");

    auto array = vek_json_array::GetInstance();
    auto inner = vek_json_object::GetInstance();
    Add(inner, L"z", vek_json_null::GetInstance());
    Add(inner, L"a", vek_json_boolean::GetInstance(false));
    array->GetChildren().push_back(inner);
    array->GetChildren().push_back(vek_json_boolean::GetInstance(true));
    EXPECT_EQ(vek_json::dump(array), "[\n\t{\n\t\t\"z\": null,\n\t\t\"a\": false\n\t},\n\ttrue\n]");
}

TEST(VekJsonDumpTest, EscapesAndUtf8) {
    auto root = vek_json_array::GetInstance();
    root->GetChildren().push_back(vek_json_string::GetInstance(L"\n\t\x01"));
    root->GetChildren().push_back(vek_json_string::GetInstance(L"\"\\\b\f\r/\x7f\x1f"));
    root->GetChildren().push_back(vek_json_string::GetInstance(std::wstring(L"a\0b", 3)));
    root->GetChildren().push_back(vek_json_string::GetInstance(L"\u00e9"));
    auto keyed = vek_json_object::GetInstance();
    // Keys take the same path as values: the quote is escaped and U+20AC becomes three UTF-8
    // bytes.
    Add(keyed, L"q\"\u20ac", vek_json_string::GetInstance(L""));
    root->GetChildren().push_back(keyed);
    EXPECT_EQ(vek_json::dump(root),
              "[\n"
              "\t\"\\n\\t\\u0001\",\n"
              "\t\"\\\"\\\\\\b\\f\\r/\x7f\\u001F\",\n"
              "\t\"a\\u0000b\",\n"
              "\t\"\xC3\xA9\",\n"
              "\t{\n\t\t\"q\\\"\xE2\x82\xAC\": \"\"\n\t}\n"
              "]");
}

TEST(VekJsonDumpTest, NumbersUseTheProjectFormatter) {
    // Doubles get exactly two decimals. 0.125 is exact in binary and so a true tie, and it goes
    // away from zero to 0.13. Digits past the second are lost, but 2.0 keeps its point as 2.00 and
    // so reads back as a double. INT64_MIN is there because it has no positive counterpart in 64
    // bits, which breaks formatting that negates first.
    const struct {
        Node node;
        std::string text;
    } cases[] = {
        {vek_json_int::GetInstance(-5), "-5"},
        {vek_json_int::GetInstance(INT64_MIN), "-9223372036854775808"},
        {vek_json_double::GetInstance(0.125), "0.13"},
        {vek_json_double::GetInstance(1.5), "1.50"},
        {vek_json_double::GetInstance(2.0), "2.00"},
        {vek_json_double::GetInstance(-0.3), "-0.30"},
        // Beyond the formatter's range: still a number JSON readers accept.
        {vek_json_double::GetInstance(9223372036854775808.0), "9223372036854775808.00"},
        {vek_json_double::GetInstance(-1e20), "-100000000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto root = vek_json_array::GetInstance();
        // Wrapped in an array because a bare number is refused as a root.
        root->GetChildren().push_back(c.node);
        EXPECT_EQ(vek_json::dump(root), "[\n\t" + c.text + "\n]");
    }
}

TEST(VekJsonDumpTest, RefusesWhatJsonCannotHold) {
    EXPECT_THROW_MSG(vek_json::dump(vek_json_string::GetInstance(L"x")), "Root must be either an object or an array");
    EXPECT_THROW_MSG(vek_json::dump(vek_json_null::GetInstance()), "Root must be either an object or an array");
    // A null pointer is answered like a root of the wrong kind, with the same exception.
    EXPECT_THROW_MSG(vek_json::dump(nullptr), "Root must be either an object or an array");

    auto surrogate = vek_json_array::GetInstance();
    // The first half of a surrogate pair without its second half is no character and has no UTF-8
    // form.
    surrogate->GetChildren().push_back(vek_json_string::GetInstance(L"\xD83D"));
    EXPECT_THROW_MSG(vek_json::dump(surrogate), "Unable to convert to UTF8");

    // JSON has no spelling for either value, so dump throws instead of writing text that a parser
    // would refuse.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto root = vek_json_array::GetInstance();
        root->GetChildren().push_back(vek_json_double::GetInstance(bad));
        EXPECT_THROW_MSG(vek_json::dump(root), "Real number cannot be written as JSON");
    }
}

TEST(VekJsonDumpTest, ParsingWhatWasWrittenGivesTheSameTree) {
    auto root = vek_json_object::GetInstance();
    Add(root, L"zeta", vek_json_string::GetInstance(L"tab\there \"quoted\" \u00e9\x02"));
    // Too large for 32 bits, so a narrowing on either side would show.
    Add(root, L"alpha", vek_json_int::GetInstance(-9000000000LL));
    Add(root, L"flag", vek_json_boolean::GetInstance(true));
    Add(root, L"nothing", vek_json_null::GetInstance());
    auto list = vek_json_array::GetInstance();
    list->GetChildren().push_back(vek_json_object::GetInstance());
    list->GetChildren().push_back(vek_json_string::GetInstance(L""));
    // Two decimals are all the formatter keeps, and 2.25 needs no more. A value such as 0.125
    // would come back as 0.13 and break the comparison.
    list->GetChildren().push_back(vek_json_double::GetInstance(2.25));
    Add(root, L"list", list);

    vek_json doc;
    const std::string text = vek_json::dump(root);
    Node back = Parse(doc, text);
    ASSERT_NE(back, nullptr) << doc.get_last_error_msg();
    // Equal text alone could hide an error that both directions share, so the values are checked
    // one by one below.
    EXPECT_EQ(vek_json::dump(back), text);
    auto& c = back->ToObject()->GetChildren();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].key, L"zeta");
    EXPECT_EQ(c[0].value->ToString()->GetValue(), L"tab\there \"quoted\" \u00e9\x02");
    EXPECT_EQ(c[1].value->ToInt()->GetValue(), -9000000000LL);
    EXPECT_EQ(c[4].value->ToArray()->GetChildren()[2]->ToDouble()->GetValue(), 2.25);
}

// The public JSONTestSuite corpus: y_ files with a container at the top must
// parse, every n_ file must be refused, i_ files may go either way. The model
// refuses two kinds of valid text by design: a scalar at the top level and
// the escape \u0000 (its strings end at the first NUL).
TEST(VekJsonCorpusTest, PublicParsingSuite) {
    const fs::path folder = fs::path(KORVID_SHARED_TESTDATA) / "json-test-suite" / "test_parsing";
    if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Binary mode keeps the bytes as they are on disk. The extra parentheses around the first
        // iterator stop the line from being read as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(name);
        vek_json doc;
        Node root;
        std::string thrown;
        try {
            root = Parse(doc, text);
        } catch (const std::runtime_error& e) {
            thrown = e.what();
        }
        // Characters beyond U+FFFF have no place in the model's wide strings.
        if (!thrown.empty()) {
            // Whatever its prefix, a file that throws must do so for this one reason, and its
            // other checks are then passed over.
            EXPECT_EQ(thrown, "wstring does not have enough precision for correct UTF8 conversion");
            ++checked;
            continue;
        }
        const size_t start = text.find_first_not_of(" \t\r\n");
        // Text that is empty or all blanks gives npos, which has to be ruled out before
        // text[start] is read.
        const bool container = start != std::string::npos && (text[start] == '[' || text[start] == '{');
        const std::string error = doc.get_last_error_msg();
        const bool nul_refused = error.find("JSON_ALLOW_NUL") != std::string::npos ||
                                 error.find("NUL byte in object key") != std::string::npos;
        if (name[0] == 'y') {
            // The equality works both ways: a y_ file holding just 42 has no container, so for it
            // a null root is required, not merely allowed.
            EXPECT_EQ(root != nullptr, container && !nul_refused) << error;
        } else if (name[0] == 'n') {
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(doc.get_last_error_msg().rfind("Parse error: ", 0), 0u);
        }
        if (root) {
            // Whatever was accepted must also be writable; for i_ files this is the only demand on
            // the result.
            EXPECT_NO_THROW(vek_json::dump(root));
        }
        ++checked;
    }
    // Without this a folder that exists but is empty or cut short would pass with nothing checked.
    EXPECT_GT(checked, 300);
}

}  // namespace
