#pragma once
// korvid discs DRIVE: each image of a drive with its disc name, whether the
// board loads it at start, and its flags.
#include "cli/CommandContext.h"
#include "contracts/DriveInfo.h"

class DiscsCommand {
public:
    static int Run(CommandContext& context);

private:
    static void WriteText(CommandContext& context, const DriveInfo& drive);
    static void WriteJson(CommandContext& context, const DriveInfo& drive);
};
