#pragma once
// korvid update DRIVE... | --all: puts the board software onto drives
// through the updater's own steps, driven as the window's timer drives
// them: the board software archive is downloaded and verified into the
// cache folder (if it is not there already), then "Update all" over a view
// of the chosen drives extracts it onto each, all at once or not at all.
// Ctrl+C is the window's "Cancel".
#include <list>
#include <set>
#include <string>

#include "cli/CommandContext.h"

class DeviceSession;
class UpdateSession;

class UpdateCommand {
public:
    static int Run(CommandContext& context);

private:
    // The drives to update: those named (each must be a drive) that need it,
    // or with --all every drive that needs it. Tells of named drives that
    // are up to date.
    static std::set<std::wstring> ChooseDrives(CommandContext& context, DeviceSession& session, UpdateSession& updates);
    // Steps the updater until the archive in the cache folder is current.
    static bool FetchArchive(CommandContext& context, UpdateSession& updates);
    // Steps the updater until every install has ended; false if cancelled.
    static bool Install(CommandContext& context, UpdateSession& updates);
    static int Report(CommandContext& context, const std::set<std::wstring>& chosen,
                      const std::list<std::wstring>& updated, bool cancelled);
};
