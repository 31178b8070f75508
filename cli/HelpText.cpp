/*
 * Builds the help texts from the command table, so a command or option added there shows up here
 * already laid out; the option lines of the program help are fixed text.
 */
#include "cli/HelpText.h"

#include "cli/CommandSpec.h"
#include "cli/ProgramVersion.h"

namespace {

// Text that fills the width still gets one space, so it never runs into the next column: at width
// 13 "drives" gets seven spaces, a name of 13 characters or more gets one.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string HelpText::Program() {
    std::string text =
        "Usage: korvid [--dev] COMMAND [ARGUMENTS]\n"
        "       korvid --help | --version | COMMAND --help\n"
        "\n"
        "Korvid drives, their disc images and board software, and Korvid boards on the\n"
        "network, from a terminal or a script.\n"
        "\n"
        "Commands:\n";
    // Width 13 starts the summaries in the same column as the option texts below.
    for (const CommandSpec& spec : CommandSpec::All()) text += "  " + Padded(spec.name, 13) + spec.summary + "\n";
    text +=
        "\n"
        "Options:\n"
        "  -d, --dev    Use development builds of Korvid firmware. (potentially unstable)\n"
        "  -h, --help   Show this help (or a command's) and exit.\n"
        "  --version    Show the version and exit.\n"
        "\n"
        "Results go to standard output, messages to standard error. Exit status: 0 on\n"
        "success, 1 on failure, 2 on wrong usage. See korvid(1).\n";
    return text;
}

std::string HelpText::Command(const CommandSpec& spec) {
    std::string text = "Usage: korvid " + spec.name + " " + spec.synopsis + "\n\n" + spec.summary + "\n" + spec.details;
    if (!spec.options.empty()) {
        text += "\nOptions:\n";
        for (const OptionSpec& option : spec.options) {
            // The N is added before padding so that it counts towards the 22 columns.
            const std::string name = option.takesValue ? option.name + " N" : option.name;
            text += "  " + Padded(name, 22) + option.help + "\n";
        }
    }
    return text;
}

std::string HelpText::Version() { return "korvid " + ProgramVersion::Text() + "\n"; }

std::string HelpText::TryHelp() { return "Try 'korvid --help'."; }
