#pragma once
// korvid set-default DRIVE IMAGE and korvid set DRIVE IMAGE FLAG...: change
// the drive's policy object and save it through the worker, as the window's
// "Save changes" does (one atomic replacement of the policy file, under the
// drive's lock).
#include "cli/CommandContext.h"
#include "contracts/DriveInfo.h"

class PolicyCommand {
public:
    static int RunSetDefault(CommandContext& context);
    static int RunSet(CommandContext& context);

private:
    // Throws UsageError when no flag or two contrary flags are given.
    static void ApplyFlags(const CommandLine& line, PolicyEntry& entry);
    static void ApplyFlag(const CommandLine& line, const char* on, const char* off, bool& flag);
};
