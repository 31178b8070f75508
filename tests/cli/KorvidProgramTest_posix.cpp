// The real korvid program against real drive folders, the local update and
// disc database servers and simulated boards: every command's results (text
// and --json), exit status and messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "cli/CliStack_posix.h"
#include "cli/KorvidProcess_posix.h"
#include "support/TempDir.h"
#include "updater/DriveLock.h"
#include "vek/text/vekm_utf8.h"

namespace korvid_test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The same bytes that CliStack puts on the old drive. An installed manifest is laid out
// differently, so equality shows that the file was not rewritten.
const std::string kOldManifest = "{\"version\": {\"major\": 1, \"minor\": 0, \"build\": 0}}\n";

// GTEST_SKIP returns from the function it stands in, so this works only directly in a test's body.
// It goes before the CliStack, so that a skipped test starts no servers.
#define SKIP_WITHOUT_NAMESPACE()                   \
    if (!CliStack::InPrivateNamespace())           \
    GTEST_SKIP() << "needs a private network and " \
                    "mount namespace (unshare -rmn)"

TEST(KorvidProgram, HelpVersionAndUsageErrors) {
    KorvidResult help = KorvidProcess::Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command :
         {"drives", "discs", "set-default", "set", "verify", "check", "update", "boards", "log"}) {
        // The line break and indent before the name and the space after it pin the whole word:
        // without that space, "set" would also be found in "set-default".
        EXPECT_THAT(help.out, HasSubstr(std::string("\n  ") + command + " "));
    }
    KorvidResult commandHelp = KorvidProcess::Run({"set", "--help"});
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_THAT(commandHelp.out,
                AllOf(StartsWith("Usage: korvid set DRIVE IMAGE FLAG..."), HasSubstr("--no-instant-seeking")));
    KorvidResult version = KorvidProcess::Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvid v" KORVID_TEST_VERSION "\n");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The operands d and i name nothing real. Status 2 with these messages therefore also shows
    // that the command line is judged before any drive is looked for; a missing drive gives status
    // 1.
    const Case cases[] = {
        {{}, "korvid: No command given.\n"},
        {{"frobnicate"}, "korvid: Unknown command frobnicate.\n"},
        {{"--colour"}, "korvid: Unknown option --colour.\n"},
        {{"discs"}, "korvid: Missing operand for discs.\n"},
        {{"drives", "extra"}, "korvid: Too many operands for drives.\n"},
        {{"drives", "--watch"}, "korvid: Unknown option --watch for drives.\n"},
        {{"boards", "--seconds"}, "korvid: Option --seconds needs a value.\n"},
        {{"boards", "--seconds", "soon"}, "korvid: --seconds takes a whole number from 1 to 86400.\n"},
        {{"set", "d", "i"}, "korvid: Give at least one flag to set.\n"},
        {{"set", "d", "i", "--required", "--no-required"},
         "korvid: --required and --no-required contradict each other.\n"},
        {{"update"}, "korvid: Name the drives to update, or give --all.\n"},
        {{"update", "d", "--all"}, "korvid: Name the drives to update, or give --all.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        KorvidResult result = KorvidProcess::Run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The hint follows every usage error, and standard output stays empty so that a script
        // never takes a message for a result.
        EXPECT_EQ(result.err, c.message + "Try 'korvid --help'.\n");
    }
}

TEST(KorvidProgram, DrivesListsEveryDriveWithItsBoardSoftware) {
    CliStack stack;
    KorvidResult text = KorvidProcess::Run({"drives"});
    EXPECT_EQ(text.status, 0) << text.err;
    // The first column is as wide as the longest root plus two spaces. For a current root of 30
    // characters, "DRIVE" is 5 and gets 27 spaces, 32 in all. The old drive's name is shorter, so
    // its row is filled up by the difference.
    EXPECT_EQ(text.out, "DRIVE" + std::string(stack.Root(stack.CurrentDrive()).size() - 3, ' ') +
                            "BOARD SOFTWARE  IMAGES  START-UP DISC\n" + stack.Root(stack.CurrentDrive()) +
                            "  v2.0.0          5       dragons_lair.ldimg\n" + stack.Root(stack.OldDrive()) +
                            std::string(stack.CurrentDrive().size() - stack.OldDrive().size(), ' ') +
                            "  v1.0.0          5       dragons_lair.ldimg\n");

    KorvidResult json = KorvidProcess::Run({"drives", "--json"});
    EXPECT_EQ(json.status, 0);
    // The whole text is compared, tabs and line breaks included, so any change of layout or key
    // order fails here. The image count is a number, while the version is a string with its v.
    EXPECT_EQ(json.out, "{\n\t\"drives\": [\n\t\t{\n\t\t\t\"root\": \"" + stack.Root(stack.CurrentDrive()) +
                            "\",\n\t\t\t\"boardSoftware\": \"v2.0.0\",\n\t\t\t\"images\": 5,\n\t\t\t\"startupDisc\": "
                            "\"dragons_lair.ldimg\"\n\t\t},\n\t\t{\n\t\t\t\"root\": \"" +
                            stack.Root(stack.OldDrive()) +
                            "\",\n\t\t\t\"boardSoftware\": \"v1.0.0\",\n\t\t\t\"images\": 5,\n\t\t\t\"startupDisc\": "
                            "\"dragons_lair.ldimg\"\n\t\t}\n\t]\n}\n");
}

TEST(KorvidProgram, DrivesWithoutAnyDriveSaysSo) {
    CliStack stack;
    // This guard hides the stack's own drive list with a folder that exists but holds no drive.
    // Declared after the stack, it goes first and gives the stack's value back before the stack
    // undoes its own.
    EnvGuard none("KORVID_DRIVE_ROOTS", stack.Dir().mkdir("empty"));
    KorvidResult text = KorvidProcess::Run({"drives"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "");
    // Finding nothing is no failure. The notice goes to standard error, so a script reading
    // standard output sees an empty list.
    EXPECT_EQ(text.err, "No Korvid drive found.\n");
    KorvidResult json = KorvidProcess::Run({"drives", "--json"});
    // The empty array keeps a blank line between its brackets, and is still valid JSON.
    EXPECT_EQ(json.out, "{\n\t\"drives\": [\n\n\t]\n}\n");
}

TEST(KorvidProgram, DiscsNamesEachImageFromTheDiscDatabase) {
    CliStack stack;
    KorvidResult text = KorvidProcess::Run({"discs", stack.OldDrive()});
    EXPECT_EQ(text.status, 0) << text.err;
    // The file name column is 24 wide: starfall_pursuit.ldimg has 22 characters and two spaces
    // follow. The disc names do not come from the file names but from the database server that the
    // stack runs on loopback.
    EXPECT_EQ(text.out,
              "IMAGE                   DISC                      START-UP  REQUIRED  INSTANT SEEKING\n"
              "dragons_lair.ldimg      Dragon's Lair (licensed)  yes       yes       no\n"
              "harbor_run.ldimg        Harbor Run (demo)         no        yes       no\n"
              "older_disc.ldimg        Older 640x480 disc        no        yes       no\n"
              "space_ace.ldimg         Space Ace (licensed)      no        yes       no\n"
              "starfall_pursuit.ldimg  Starfall Pursuit (demo)   no        yes       no\n");
    // The drive is given with a slash at its end this time; the root in the answer must still end
    // in exactly one.
    KorvidResult json = KorvidProcess::Run({"discs", stack.OldDrive() + "/", "--json"});
    EXPECT_EQ(json.status, 0);
    // The comparison stops where the players list opens, so what the database says about players
    // can change without breaking this test.
    EXPECT_THAT(json.out, StartsWith("{\n\t\"root\": \"" + stack.Root(stack.OldDrive()) +
                                     "\",\n\t\"discs\": [\n\t\t{\n\t\t\t\"file\": \"dragons_lair.ldimg\",\n\t\t\t"
                                     "\"disc\": \"Dragon's Lair (licensed)\",\n\t\t\t\"players\": ["));
    EXPECT_THAT(json.out, HasSubstr("\"file\": \"harbor_run.ldimg\",\n\t\t\t\"disc\": \"Harbor Run (demo)\""));
    // Of the five images only dragons_lair.ldimg is the start-up disc, so this text can come from
    // its entry alone.
    EXPECT_THAT(json.out, HasSubstr("\t\t\t\"startup\": true,\n\t\t\t\"required\": true,\n\t\t\t\"instantSeeking\": "
                                    "false\n"));
}

// A drive may be named as a user types it: relative to the current folder.
TEST(KorvidProgram, DriveIsNamedRelativeToTheCurrentFolder) {
    CliStack stack;
    // The second argument is the folder the child changes to before it starts; the test's own
    // current folder stays as it is.
    KorvidResult result = KorvidProcess::Run({"discs", "drive-old"}, stack.Dir().path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("harbor_run.ldimg        Harbor Run (demo)"));
    // A leading ./ and a slash at the end are accepted too.
    EXPECT_EQ(KorvidProcess::Run({"discs", "./drive-current/"}, stack.Dir().path()).status, 0);
}

TEST(KorvidProgram, DiscsOfNoDriveFails) {
    CliStack stack;
    KorvidResult result = KorvidProcess::Run({"discs", stack.Dir().file("nowhere")});
    // The command line itself is well formed, so this is status 1, not the 2 of a usage error.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The path is repeated as it was given, without the slash that the root of a found drive gets.
    EXPECT_EQ(result.err, "korvid: No Korvid drive at " + stack.Dir().file("nowhere") + "\n");
}

TEST(KorvidProgram, SetDefaultAndSetSaveThePolicyFile) {
    CliStack stack;
    KorvidResult setDefault = KorvidProcess::Run({"set-default", stack.OldDrive(), "space_ace.ldimg"});
    EXPECT_EQ(setDefault.status, 0) << setDefault.err;
    EXPECT_EQ(setDefault.err, "The board now loads space_ace.ldimg at start.\n");
    // This is a new process, so it has to read the start-up disc saved by the first one back from
    // the drive and keep it while changing a flag.
    KorvidResult set = KorvidProcess::Run({"set", stack.OldDrive(), "harbor_run.ldimg", "--instant-seeking"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, "Saved the flags of harbor_run.ldimg.\n");
    const std::string policy = stack.PolicyText(stack.OldDrive());
    EXPECT_THAT(policy, StartsWith("{\n\t\"default\": \"space_ace.ldimg\",\n"));
    // Only --instant-seeking was given, yet isRequired is written as true: a flag that is not
    // named keeps its value.
    EXPECT_THAT(policy, HasSubstr("\"harbor_run.ldimg\": {\n\t\t\t\"isRequired\": true,\n\t\t\t\"instantSeeking\": "
                                  "true\n\t\t}"));
    // A third process reads the file back. The start-up mark has moved to space_ace.ldimg, and the
    // seeking flag is set on harbor_run.ldimg alone of these two.
    KorvidResult discs = KorvidProcess::Run({"discs", stack.OldDrive()});
    EXPECT_THAT(discs.out, HasSubstr("harbor_run.ldimg        Harbor Run (demo)         no        yes       yes\n"));
    EXPECT_THAT(discs.out, HasSubstr("space_ace.ldimg         Space Ace (licensed)      yes       yes       no\n"));
}

TEST(KorvidProgram, SetOfAnUnknownImageChangesNothing) {
    CliStack stack;
    // The first look at a drive writes its policy file.
    ASSERT_EQ(KorvidProcess::Run({"drives"}).status, 0);
    // Taken after that first look; a copy taken earlier would have no file to read, or would
    // differ for a reason other than the failed command.
    const std::string before = stack.PolicyText(stack.OldDrive());
    KorvidResult result = KorvidProcess::Run({"set-default", stack.OldDrive(), "missing.ldimg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "korvid: No disc image missing.ldimg on the Korvid drive at " + stack.Root(stack.OldDrive()) + "\n");
    // The image is looked up before anything is saved, so a wrong name cannot end up as the
    // start-up disc.
    EXPECT_EQ(stack.PolicyText(stack.OldDrive()), before);
}

TEST(KorvidProgram, SetOnAReadOnlyDriveFails) {
    SKIP_WITHOUT_NAMESPACE();
    CliStack stack;
    // The policy file has to exist before the drive turns read-only, as it could not be written
    // afterwards and there would be nothing to compare.
    ASSERT_EQ(KorvidProcess::Run({"drives"}).status, 0);
    const std::string before = stack.PolicyText(stack.OldDrive());
    stack.MakeReadOnly(stack.OldDrive());
    KorvidResult result = KorvidProcess::Run({"set-default", stack.OldDrive(), "space_ace.ldimg"});
    EXPECT_EQ(result.status, 1);
    // Only the start of the message is fixed here; what follows the reason is left open.
    EXPECT_THAT(result.err, HasSubstr("korvid: Unable to write the policy file to the Korvid drive at " +
                                      stack.OldDrive() + "/: the drive is read-only"));
    EXPECT_EQ(stack.PolicyText(stack.OldDrive()), before);
}

// The test process holds the drive as the window does: the system's lock
// on the drive's lock file, with the window's name beside it.
TEST(KorvidProgram, ADriveHeldByTheWindowIsRefused) {
    CliStack stack;
    ASSERT_EQ(KorvidProcess::Run({"drives"}).status, 0);
    const std::string before = stack.PolicyText(stack.OldDrive());
    DriveLock window;
    // The lock is taken by the drive's path without a final slash, and korvid must arrive at the
    // same lock file from its own argument. It runs in another process, so it meets the lock just
    // as it would meet the window's.
    ASSERT_EQ(window.Take(vekm::FromUTF8ExW(stack.OldDrive())), DriveLock::Result::Taken);
    KorvidResult save = KorvidProcess::Run({"set-default", stack.OldDrive(), "space_ace.ldimg"});
    EXPECT_EQ(save.status, 1);
    EXPECT_EQ(save.err, "korvid: The Korvid drive is in use by Korvid Manager.  Try again once it has finished.\n");
    EXPECT_EQ(stack.PolicyText(stack.OldDrive()), before);
    KorvidResult update = KorvidProcess::Run({"update", stack.OldDrive()});
    EXPECT_EQ(update.status, 1);
    // An update can cover several drives, so the reason is followed by a line that names the
    // drive. The single save above needs no such line.
    EXPECT_THAT(update.err, HasSubstr("The Korvid drive is in use by Korvid Manager.  Try again once it has finished.\n"
                                      "The Korvid drive at " +
                                      stack.Root(stack.OldDrive()) + " could not be updated.\n"));
    EXPECT_EQ(stack.DriveManifest(stack.OldDrive()), kOldManifest);
    window.Release();
    // The same command now succeeds, which shows that the lock alone caused the refusal.
    EXPECT_EQ(KorvidProcess::Run({"set-default", stack.OldDrive(), "space_ace.ldimg"}).status, 0);
}

TEST(KorvidProgram, VerifyGivesAResultPerImage) {
    CliStack stack;
    {
        // One byte changed in the middle of a payload.
        std::fstream image(stack.OldDrive() + "/disc/starfall_pursuit.ldimg",
                           std::ios::in | std::ios::out | std::ios::binary);
        // The stream is open for reading and writing, which keeps the contents; writing alone
        // would empty the file. For an image of 1000 bytes the changed byte is at offset 500, and
        // the length stays the same.
        image.seekg(0, std::ios::end);
        const auto size = static_cast<std::streamoff>(image.tellg());
        image.seekp(size / 2);
        // The byte may sit in the stream's buffer until the stream closes at the end of this
        // block. The block must therefore end before korvid starts, or it could still read the
        // good image.
        image.put('\x01');
    }
    KorvidResult good = KorvidProcess::Run({"verify", stack.OldDrive(), "harbor_run.ldimg", "older_disc.ldimg"});
    // The damaged image is on this drive too, but it was not named, so it must not spoil the
    // result.
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "harbor_run.ldimg  ok\nolder_disc.ldimg  ok\n");
    // Plain progress lines, standard error being a file.
    EXPECT_THAT(good.err, HasSubstr("Verifying harbor_run.ldimg  100%\n"));
    KorvidResult bad =
        KorvidProcess::Run({"verify", stack.OldDrive(), "harbor_run.ldimg", "starfall_pursuit.ldimg", "--json"});
    // One corrupt image is enough for status 1. The full list is still printed, with the good
    // image as ok, so a script can tell which one failed.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "{\n\t\"root\": \"" + stack.Root(stack.OldDrive()) +
                           "\",\n\t\"images\": [\n\t\t{\n\t\t\t\"file\": \"harbor_run.ldimg\",\n\t\t\t\"result\": "
                           "\"ok\"\n\t\t},\n\t\t{\n\t\t\t\"file\": \"starfall_pursuit.ldimg\",\n\t\t\t\"result\": "
                           "\"corrupt\"\n\t\t}\n\t]\n}\n");
    KorvidResult unknown = KorvidProcess::Run({"verify", stack.OldDrive(), "nothing.ldimg"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err,
              "korvid: No disc image nothing.ldimg on the Korvid drive at " + stack.Root(stack.OldDrive()) + "\n");
}

TEST(KorvidProgram, CheckSaysWhatIsAvailableAndWhichDrivesNeedIt) {
    CliStack stack;
    KorvidResult text = KorvidProcess::Run({"check"});
    EXPECT_EQ(text.status, 0) << text.err;
    // The stack's control file offers the manager a newer version and board software 2.0.0. The
    // current drive already has 2.0.0 and is left out; only the old one, at 1.0.0, is named.
    EXPECT_EQ(text.out, "Korvid Manager is at v" KORVID_TEST_VERSION " and can be updated to v" KORVID_TEST_NEXT_VERSION
                        "\nThe board software available is v2.0.0.\nThe Korvid drive at " +
                            stack.Root(stack.OldDrive()) + " can be updated.\n");
    KorvidResult json = KorvidProcess::Run({"check", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "{\n\t\"manager\": {\n\t\t\"version\": \"v" KORVID_TEST_VERSION
                        "\",\n\t\t\"available\": \"v" KORVID_TEST_NEXT_VERSION
                        "\"\n\t},\n\t\"boardSoftware\": {\n\t\t\"available\": \"v2.0.0\"\n\t},\n\t\"drivesToUpdate\": "
                        "[\n\t\t{\n\t\t\t\"root\": \"" +
                            stack.Root(stack.OldDrive()) + "\",\n\t\t\t\"boardSoftware\": \"v1.0.0\"\n\t\t}\n\t]\n}\n");
}

TEST(KorvidProgram, CheckFailsWhenTheUpdateServerDoesNotAnswer) {
    CliStack stack;
    // A child gets its environment when it starts, so the address must change before korvid runs.
    stack.SilenceUpdateServer();
    KorvidResult result = KorvidProcess::Run({"check"});
    EXPECT_EQ(result.status, 1);
    // The manager's own version is known without the server, but no partial answer is printed.
    EXPECT_EQ(result.out, "");
    // The port is a different one in each run, so the match begins after the address.
    EXPECT_THAT(result.err, AllOf(HasSubstr(" did not answer (the update server, set by KORVID_UPDATE_SERVER)\n"),
                                  HasSubstr("korvid: The update control file could not be loaded.\n")));
}

TEST(KorvidProgram, CheckAndUpdateRefuseATamperedControlFile) {
    CliStack stack;
    stack.TamperEnvelope();
    for (const char* command : {"check", "update"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command};
        // A bare update is a usage error with status 2 and would end before the control file was
        // ever loaded.
        if (std::string(command) == "update") args.push_back("--all");
        KorvidResult result = KorvidProcess::Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // The download itself succeeds here. The wrong signature is reported as a corrupt file,
        // and the command then stops as it does when the server is silent.
        EXPECT_THAT(result.err, AllOf(HasSubstr("Downloaded file was corrupt\n"),
                                      HasSubstr("korvid: The update control file could not be loaded.\n")));
    }
    // Neither command may touch the drive on the word of a control file it could not verify.
    EXPECT_EQ(stack.DriveManifest(stack.OldDrive()), kOldManifest);
}

TEST(KorvidProgram, UpdatePutsTheBoardSoftwareOntoTheOldDrive) {
    CliStack stack;
    KorvidResult result = KorvidProcess::Run({"update", stack.OldDrive()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "The Korvid drive at " + stack.Root(stack.OldDrive()) + " was updated.\n");
    // The two steps report on standard error and both reach 100%, while standard output holds just
    // the one result line.
    EXPECT_THAT(result.err,
                AllOf(HasSubstr("Downloading board software  100%\n"), HasSubstr("Installing board software  100%\n")));
    // The new manifest is indented and has no line break at its end, unlike the one-line file the
    // stack wrote, so the update itself must have written it.
    EXPECT_EQ(stack.DriveManifest(stack.OldDrive()),
              "{\n\t\"version\": {\n\t\t\"major\": 2,\n\t\t\"minor\": 0,\n\t\t\"build\": 0\n\t}\n}");
    // The manifest alone would not prove an install; this file comes out of the downloaded
    // archive.
    EXPECT_EQ(ReadFileBytes(stack.OldDrive() + "/korvid/launcher.txt"), "Korvid board software 2.0.0\n");

    // Both drives are now at 2.0.0, so --all finds no work. That counts as success, as does naming
    // a drive that is up to date, but a path without a drive fails.
    KorvidResult again = KorvidProcess::Run({"update", "--all"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "No Korvid drive needs an update.\n");
    KorvidResult current = KorvidProcess::Run({"update", stack.CurrentDrive()});
    EXPECT_EQ(current.status, 0);
    EXPECT_EQ(current.err, "The Korvid drive at " + stack.Root(stack.CurrentDrive()) + " is up to date.\n");
    KorvidResult none = KorvidProcess::Run({"update", stack.Dir().file("nowhere")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "korvid: No Korvid drive at " + stack.Dir().file("nowhere") + "\n");
}

// Ctrl+C while the files go onto the drive: "Cancel", and the drive is all
// old: the old manifest, none of the new files, no staging folder.
TEST(KorvidProgram, InterruptedUpdateLeavesTheDriveAllOld) {
    // 48u << 20 is 50,331,648 bytes, against 1000 by default. The install must last long enough
    // for the test to see it start and interrupt it before it ends.
    CliStack stack(48u << 20);
    // The archive first, so that the interrupt meets the install.
    KorvidResult check = KorvidProcess::Run({"update", stack.CurrentDrive()});
    ASSERT_EQ(check.status, 0);
    // Started without waiting, because the test has to act while it runs. It shares the data
    // folder with the run before, as both get the stack's XDG_DATA_HOME.
    KorvidProcess update({"update", stack.OldDrive()});
    // The text is matched without a percentage, so the first progress line is enough and the
    // interrupt comes as early as possible.
    ASSERT_TRUE(update.WaitForError("Installing board software"));
    update.Interrupt();
    KorvidResult result = update.Wait();
    // A cancelled update did not do what was asked, so it is status 1. For boards --watch and log,
    // Ctrl+C is the normal way to end and gives 0.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err,
                HasSubstr("The Korvid drive at " + stack.Root(stack.OldDrive()) + " was not updated: cancelled.\n"));
    EXPECT_EQ(stack.DriveManifest(stack.OldDrive()), kOldManifest);
    EXPECT_FALSE(PathExists(stack.OldDrive() + "/korvid/firmware.bin"));
    EXPECT_FALSE(PathExists(stack.OldDrive() + "/korvid/launcher.txt"));
    // The drive is offered the update again, and takes it.
    KorvidResult again = KorvidProcess::Run({"update", "--all"});
    // Success here also shows that the cancelled run left no lock behind that would refuse the
    // drive.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "The Korvid drive at " + stack.Root(stack.OldDrive()) + " was updated.\n");
}

TEST(KorvidProgram, BoardsListsTheBoardsThatAnnounceThemselves) {
    SKIP_WITHOUT_NAMESPACE();
    CliStack stack;
    stack.StartBoards();
    KorvidResult text = KorvidProcess::Run({"boards", "--seconds", "2"});
    EXPECT_EQ(text.status, 0) << text.err;
    // A board announces itself again and again, yet each address is listed once.
    EXPECT_EQ(text.out, "127.0.0.2\n127.0.0.3\n");
    // Without --seconds the command still ends by itself, after a listening time of its own.
    KorvidResult json = KorvidProcess::Run({"boards", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
              "{\n\t\"boards\": [\n\t\t{\n\t\t\t\"address\": \"127.0.0.2\"\n\t\t},\n\t\t{\n\t\t\t\"address\": "
              "\"127.0.0.3\"\n\t\t}\n\t]\n}\n");
    // With --watch there is no end to wait for, so the test reads the output file until a board
    // appears and then interrupts.
    KorvidProcess watch({"boards", "--watch", "--json"});
    ASSERT_TRUE(watch.WaitForOutput("127.0.0.3"));
    watch.Interrupt();
    KorvidResult watched = watch.Wait();
    EXPECT_EQ(watched.status, 0);
    // Each event is a complete JSON object on its own line, so a reader can use it at once; one
    // large array would be complete only at the end.
    EXPECT_THAT(watched.out, HasSubstr("{\"event\": \"found\",\"address\": \"127.0.0.2\"}\n"));
}

TEST(KorvidProgram, BoardsWithoutBoardsSaysSo) {
    SKIP_WITHOUT_NAMESPACE();
    CliStack stack;
    // Nothing will announce itself, so the shortest time that --seconds allows keeps the test
    // quick.
    KorvidResult text = KorvidProcess::Run({"boards", "--seconds", "1"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "");
    // Silence is an answer, not an error: status 0, an empty list and a notice on standard error.
    EXPECT_THAT(text.err, HasSubstr("No Korvid board heard.\n"));
}

TEST(KorvidProgram, LogStreamsABoardsLogUntilInterrupted) {
    SKIP_WITHOUT_NAMESPACE();
    CliStack stack;
    stack.StartBoards();
    // Both simulated boards are running, but only one is asked for.
    KorvidProcess log({"log", "127.0.0.2", "--timestamps"});
    // Waiting for the third line makes sure that the stream goes on after its first output.
    ASSERT_TRUE(log.WaitForOutput("line 3:"));
    log.Interrupt();
    KorvidResult result = log.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        // "2026-12-18T08:30:14Z [127.0.0.2] line 1: ..."
        ASSERT_GT(line.size(), 21u);
        // The time takes 20 characters, positions 0 to 19, and a space follows at 20, so the
        // board's address starts at 21. The length check above must stay first, since substr(21)
        // throws on a shorter line.
        EXPECT_EQ(line[4], '-');
        EXPECT_EQ(line[10], 'T');
        EXPECT_EQ(line.substr(19, 2), "Z ");
        EXPECT_THAT(line.substr(21), StartsWith("[127.0.0.2] line "));
        ++count;
    }
    // Without this count, empty output would pass, as the loop would check nothing.
    EXPECT_GE(count, 3);
    // The other board's lines must not be mixed in.
    EXPECT_THAT(result.out, Not(HasSubstr("127.0.0.3")));
}

}  // namespace
}  // namespace korvid_test
