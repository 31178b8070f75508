#pragma once
// korvid check: fetches and verifies the signed update control file and says
// what it offers the manager and the board software, and which drives need
// the board software.
#include <list>
#include <string>

#include "cli/CommandContext.h"

class ICtrlFile;
class DeviceSession;
class UpdateSession;

class CheckCommand {
public:
    static int Run(CommandContext& context);

    // Shared with korvid update: "The update control file could not be
    // loaded." after the worker's own reasons, when it is missing.
    static ICtrlFile* RequireControlFile(DeviceSession& session, CommandContext& context);

private:
    struct Findings {
        std::string managerVersion;
        std::string managerAvailable;  // empty: up to date
        std::string boardSoftware;     // empty: the channel offers none
        std::list<std::wstring> drives;
    };
    static Findings Find(DeviceSession& session, UpdateSession& updates, ICtrlFile* ctrl, bool development);
    static void WriteText(CommandContext& context, const Findings& findings);
    static void WriteJson(CommandContext& context, const Findings& findings, DeviceSession& session);
};
