#pragma once
// What every command is given: its parsed command line, where its words go,
// and whether standard error is a terminal (for the progress bars).
#include "cli/CommandLine.h"
#include "cli/Output.h"

struct CommandContext {
    const CommandLine& line;
    Output& out;
    bool messagesOnTerminal = false;
};

// The exit statuses, as korvid(1) documents them.
enum ExitStatus : int {
    EXIT_STATUS_OK = 0,
    EXIT_STATUS_FAILED = 1,
    EXIT_STATUS_USAGE = 2,
};
