/*
 * Parses the arguments, answers help and version requests itself, and hands anything else to the
 * command named in a fixed table of runners, whose return value becomes the exit status. The
 * holder name of the drive lock is set before dispatch, so it is in place when a command starts.
 */
#include "cli/KorvidProgram.h"

#include <exception>

#include "cli/BoardsCommand.h"
#include "cli/CheckCommand.h"
#include "cli/CommandSpec.h"
#include "cli/DiscsCommand.h"
#include "cli/DrivesCommand.h"
#include "cli/HelpText.h"
#include "cli/LogCommand.h"
#include "cli/PolicyCommand.h"
#include "cli/UpdateCommand.h"
#include "cli/UsageError.h"
#include "cli/VerifyCommand.h"
#include "updater/DriveLock.h"

namespace {

using Runner = int (*)(CommandContext&);

struct Entry {
    const char* name;
    Runner run;
};

const Entry kCommands[] = {
    {"drives", &DrivesCommand::Run}, {"discs", &DiscsCommand::Run},   {"set-default", &PolicyCommand::RunSetDefault},
    {"set", &PolicyCommand::RunSet}, {"verify", &VerifyCommand::Run}, {"check", &CheckCommand::Run},
    {"update", &UpdateCommand::Run}, {"boards", &BoardsCommand::Run}, {"log", &LogCommand::Run},
};

int Dispatch(CommandContext& context) {
    for (const Entry& entry : kCommands) {
        if (context.line.Command() == entry.name) return entry.run(context);
    }
    // Reached when no table entry has the name; Run turns it into the usage status.
    throw UsageError("Unknown command " + context.line.Command() + ".");
}

}  // namespace

int KorvidProgram::Run(const std::vector<std::string>& arguments, std::ostream& results, std::ostream& messages,
                       bool messagesOnTerminal) {
    // Made outside the try block so that the handlers can still write to it.
    Output out(results, messages);
    try {
        const CommandLine line = CommandLine::Parse(arguments);
        // Help wins when --version is given too. Without a matching command the program's help is
        // shown, still with success.
        if (line.WantsHelp()) {
            const CommandSpec* spec = CommandSpec::Find(line.Command());
            out.Result(spec ? HelpText::Command(*spec) : HelpText::Program());
            return EXIT_STATUS_OK;
        }
        if (line.WantsVersion()) {
            out.Result(HelpText::Version());
            return EXIT_STATUS_OK;
        }
        // Told to the window when it finds a drive held by this program.
        DriveLock::SetHolderName("korvid");
        CommandContext context{line, out, messagesOnTerminal};
        return Dispatch(context);
    } catch (const UsageError& e) {
        // Caught ahead of std::exception, so wrong usage gets its own status and the hint on
        // --help.
        out.Message(std::string("korvid: ") + e.what());
        out.Message(HelpText::TryHelp());
        return EXIT_STATUS_USAGE;
    } catch (const std::exception& e) {
        out.Message(std::string("korvid: ") + e.what());
        return EXIT_STATUS_FAILED;
    }
}
