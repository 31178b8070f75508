/*
 * Shows the images of one drive as a table or as JSON. Run waits for the worker's first pass, so
 * that the images carry their disc names, then takes the drive by value and gives it to one
 * writer. Both writers join two sources: the image list decides which rows appear, and the policy
 * supplies the start-up name and the flags, looked up by file name. A policy entry without a
 * matching image is therefore not shown.
 */
#include "cli/DiscsCommand.h"

#include "cli/CliText.h"
#include "cli/DeviceSession.h"
#include "cli/TextTable.h"

namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

int DiscsCommand::Run(CommandContext& context) {
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    const DriveInfo drive = session.FindDrive(context.line.Operands()[0]);
    session.ReportErrors(context.out);
    if (context.line.Json()) {
        WriteJson(context, drive);
    } else {
        WriteText(context, drive);
    }
    return EXIT_STATUS_OK;
}

void DiscsCommand::WriteText(CommandContext& context, const DriveInfo& drive) {
    // This goes out as a message and not as a result; WriteJson instead gives an empty "discs"
    // array for such a drive.
    if (drive.discImages.empty()) {
        context.out.Message("No disc images on the Korvid drive at " + CliText::Utf8(drive.rootPath));
        return;
    }
    const std::wstring startup = drive.policy->GetDefaultImageName();
    const PolicyEntryMap entries = drive.policy->GetAllEntries();
    TextTable table;
    table.AddRow({"IMAGE", "DISC", "START-UP", "REQUIRED", "INSTANT SEEKING"});
    for (const DiscInfo& image : drive.discImages) {
        auto entry = entries.find(image.fileName);
        // An image the policy does not mention gets the flags of a default PolicyEntry.
        const PolicyEntry flags = entry == entries.end() ? PolicyEntry() : entry->second;
        // The start-up test is an exact comparison of names. With A and B on the drive and B as
        // the default, the column reads no, yes; if the default names no listed image, each row
        // reads no.
        table.AddRow({CliText::Utf8(image.fileName), image.discName, YesNo(image.fileName == startup),
                      YesNo(flags.isRequired), YesNo(flags.instantSeeking)});
    }
    context.out.Result(table.ToText());
}

void DiscsCommand::WriteJson(CommandContext& context, const DriveInfo& drive) {
    const std::wstring startup = drive.policy->GetDefaultImageName();
    const PolicyEntryMap entries = drive.policy->GetAllEntries();
    Json::Array list = Json::NewArray();
    for (const DiscInfo& image : drive.discImages) {
        auto entry = entries.find(image.fileName);
        const PolicyEntry flags = entry == entries.end() ? PolicyEntry() : entry->second;
        Json::Object item = Json::NewObject();
        Json::Add(item, "file", Json::Text(image.fileName));
        Json::Add(item, "disc", Json::Text(image.discName));
        // Stays an empty array, not null, when the image has no player names.
        Json::Array players = Json::NewArray();
        for (const std::string& player : image.playerNames) Json::Append(players, Json::Text(player));
        Json::Add(item, "players", players);
        Json::Add(item, "startup", Json::Bool(image.fileName == startup));
        Json::Add(item, "required", Json::Bool(flags.isRequired));
        Json::Add(item, "instantSeeking", Json::Bool(flags.instantSeeking));
        Json::Append(list, item);
    }
    Json::Object root = Json::NewObject();
    Json::Add(root, "root", Json::Text(drive.rootPath));
    Json::Add(root, "discs", list);
    context.out.JsonDocument(root);
}
