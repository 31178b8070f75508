// The options answered before the toolkit starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Runs AsksForInformation over a table of argument lists. Help and version count after another
// option but not behind "--", and only as exact words, so "--helpful" and "/h" are left alone.
TEST(CommandLineTest, HelpAndVersionAreAnsweredAnywhereBeforeTheEndOfOptions) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        const char* starts;  // empty: left to the toolkit's parser
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"dev only", {"-d"}, ""},
        {"long help", {"--help"}, "Usage: korvid-manager "},
        {"short help after dev", {"-d", "-h"}, "Usage: korvid-manager "},
        {"version", {"--version"}, "Korvid Manager v1.2.3\n"},
        {"after the end of options", {"--", "--help"}, ""},
        {"a look-alike", {"--helpful"}, ""},
        {"slash help", {"/h"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv = {"korvid-manager"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The array ends in a null pointer, as main's does, but the count passed on leaves it out:
        // for "-d", "-h" the vector holds four entries and the count is 3.
        argv.push_back(nullptr);
        // A preset value shows that the text is not written when the answer is false.
        std::string text = "untouched";
        const bool asks =
            CommandLine::AsksForInformation(static_cast<int>(argv.size() - 1), argv.data(), "v1.2.3", &text);
        EXPECT_EQ(asks, *c.starts != '\0');
        if (asks) {
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // test.
            EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
        } else {
            EXPECT_EQ(text, "untouched");
        }
    }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndEnvironmentSetting) {
    const std::string help = CommandLine::Help();
    for (const char* part : {"-d, --dev", "-h, --help", "--version", "KORVID_DRIVE_ROOTS", "KORVID_UPDATE_SERVER",
                             "KORVID_DISCDB_SERVER", "KORVID_UPDATE_KEY"}) {
        // EXPECT does not stop the loop, so one run reports each name the help text lacks.
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

// Anything that is no option of the program gets the help text, as --help
// does, after a line naming what was not understood.
TEST(CommandLineTest, UnknownArgumentsAreRefusedWithTheHelpText) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        const char* refused;  // empty: accepted
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"every option", {"-d", "--dev", "-h", "--help", "--version"}, ""},
        {"unknown long option", {"-d", "--bogus"}, "--bogus"},
        {"windows switch", {"/d"}, "/d"},
        {"a word", {"drive"}, "drive"},
        {"after the end of options", {"--", "--bogus"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv = {"korvid-manager"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        std::string text;
        const bool refused = CommandLine::Rejects(static_cast<int>(argv.size() - 1), argv.data(), &text);
        EXPECT_EQ(refused, *c.refused != '\0');
        if (refused) {
            // Compares the whole text, so the message must name the offending argument: for "-d",
            // "--bogus" that is "--bogus", not the valid option before it.
            EXPECT_EQ(text, "Unexpected parameter '" + std::string(c.refused) + "'\n\n" + CommandLine::Help());
        }
    }
    EXPECT_NE(CommandLine::Help().find("Korvid Manager and the Korvid board software"), std::string::npos);
}

}  // namespace
