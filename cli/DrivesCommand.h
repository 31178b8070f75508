#pragma once
// korvid drives: the Korvid drives found, with their board software, image
// count and start-up disc.
#include "cli/CommandContext.h"
#include "contracts/IWorker.h"

class DrivesCommand {
public:
    static int Run(CommandContext& context);

private:
    static void WriteText(CommandContext& context, const DriveInfoMap& drives);
    static void WriteJson(CommandContext& context, const DriveInfoMap& drives);
};
