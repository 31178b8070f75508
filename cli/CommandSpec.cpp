/*
 * Holds the table of commands and the exact-match lookups into it. The table is built on the first
 * call of All and never changes afterwards, so the pointers that Find and FindOption return into
 * it stay valid while the program runs. The table limits only operand counts and option names;
 * rules that tie operands to options cannot be expressed here.
 */
#include "cli/CommandSpec.h"

namespace {

// Copied into each command that offers JSON. It is set up during static initialization, so All
// must not be called from another file's static initializers.
const OptionSpec kJson{"--json", false, "Write the result as JSON (see korvid(1) for the schema)."};

// The entries are positional: name, synopsis, summary, minimum and maximum operands, options,
// details. The two counts are both ints, so swapping them still compiles.
std::vector<CommandSpec> MakeTable() {
    std::vector<CommandSpec> table;
    table.push_back({"drives",
                     "[--json]",
                     "List the Korvid drives found.",
                     0,
                     0,
                     {kJson},
                     "Each drive with its root folder, the version of its board software, the number of\n"
                     "disc images and the disc loaded at start. Drives are found where the window finds\n"
                     "them: removable media, and the folders named in KORVID_DRIVE_ROOTS.\n"});
    // The 10 seconds in the text repeat DeviceSession::kDiscDatabaseLimitMs (10000 ms); change the
    // two together.
    table.push_back({"discs",
                     "DRIVE [--json]",
                     "List the disc images on a drive.",
                     1,
                     1,
                     {kJson},
                     "Each image with its file name, its disc name (from the disc database when it\n"
                     "answers within 10 seconds, otherwise from the image), whether the board loads it\n"
                     "at start, and its flags.\n"});
    table.push_back({"set-default",
                     "DRIVE IMAGE",
                     "Make IMAGE the disc loaded at start.",
                     2,
                     2,
                     {},
                     "Saves the drive's policy file in one step, as \"Save changes\" does.\n"});
    // Flags are options and do not count as operands: "set D I --required" has two operands. A
    // line without a flag therefore passes the parser.
    table.push_back({"set",
                     "DRIVE IMAGE FLAG...",
                     "Change an image's flags.",
                     2,
                     2,
                     {{"--required", false, "The image belongs to the drive's set."},
                      {"--no-required", false, "The image does not belong to the drive's set."},
                      {"--instant-seeking", false, "Turn the board's instant seeking on for the image."},
                      {"--no-instant-seeking", false, "Turn instant seeking off for the image."}},
                     "Give at least one flag. The policy file is saved in one step.\n"});
    // One operand is the drive alone; -1 lifts the upper bound, so "verify D A B" with three
    // passes.
    table.push_back({"verify",
                     "DRIVE [IMAGE...] [--json]",
                     "Check disc images against their checksums.",
                     1,
                     -1,
                     {kJson},
                     "Reads each image (all of the drive's when none is named) and compares it with the\n"
                     "checksum recorded in its container. Fails when any image does not match.\n"});
    table.push_back({"check",
                     "[--json]",
                     "Say which updates are available.",
                     0,
                     0,
                     {kJson},
                     "Fetches and verifies the signed update control file, and says what is available\n"
                     "for Korvid Manager and for the board software, and which drives need it.\n"});
    // The minimum is 0 because "--all" stands in for the drives. The parser accepts a line with
    // neither, and one with both.
    table.push_back({"update",
                     "DRIVE... | --all",
                     "Update the board software of drives.",
                     0,
                     -1,
                     {{"--all", false, "Every drive that needs the update."}},
                     "Downloads and verifies the board software, then installs it on each drive all at\n"
                     "once or not at all. Ctrl+C stops as \"Cancel\" does: a drive not yet finished stays\n"
                     "all old.\n"});
    // "--seconds" is the one option here that takes a value, and the parser stores it as unchecked
    // text. The default in the help repeats BoardsCommand::kDefaultSeconds.
    table.push_back({"boards",
                     "[--seconds N] [--watch] [--json]",
                     "List the boards on the network.",
                     0,
                     0,
                     {kJson,
                      {"--seconds", true, "Listen this many seconds (default 3)."},
                      {"--watch", false, "Keep listening and report boards as they come and go, until Ctrl+C."}},
                     "Boards announce themselves on the local network (UDP port 2023).\n"});
    table.push_back({"log",
                     "BOARD [--timestamps]",
                     "Stream a board's log until Ctrl+C.",
                     1,
                     1,
                     {{"--timestamps", false, "Start each line with the time it arrived (UTC)."}},
                     "BOARD is the address a board announces (see korvid boards).\n"});
    return table;
}

}  // namespace

const std::vector<CommandSpec>& CommandSpec::All() {
    static const std::vector<CommandSpec> table = MakeTable();
    return table;
}

// Names must match in full and in case; an abbreviation gives null.
const CommandSpec* CommandSpec::Find(const std::string& name) {
    for (const CommandSpec& spec : All()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// The parser tries the global options first, so an entry spelled like one of them, such as
// "--dev", would never be reached from there.
const OptionSpec* CommandSpec::FindOption(const std::string& option) const {
    for (const OptionSpec& spec : options) {
        if (spec.name == option) return &spec;
    }
    return nullptr;
}
