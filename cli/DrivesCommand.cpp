/*
 * Waits for the first device pass, takes one snapshot of the drives from the worker and writes it
 * as a text table or a JSON document. Errors gathered by the session go out before either form.
 * Finding no drive is a success in both.
 */
#include "cli/DrivesCommand.h"

#include "cli/CliText.h"
#include "cli/DeviceSession.h"
#include "cli/DriveText.h"
#include "cli/TextTable.h"

int DrivesCommand::Run(CommandContext& context) {
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    const DriveInfoMap drives = session.GetWorker()->EnumerateKorvidDriveInfo();
    session.ReportErrors(context.out);
    if (context.line.Json()) {
        WriteJson(context, drives);
    } else {
        WriteText(context, drives);
    }
    return EXIT_STATUS_OK;
}

void DrivesCommand::WriteText(CommandContext& context, const DriveInfoMap& drives) {
    // An empty map prints no table header, and the notice goes to the messages, so a script
    // reading the results gets nothing; the JSON form still writes a document with an empty
    // "drives" list.
    if (drives.empty()) {
        context.out.Message("No Korvid drive found.");
        return;
    }
    TextTable table;
    table.AddRow({"DRIVE", "BOARD SOFTWARE", "IMAGES", "START-UP DISC"});
    for (const auto& drive : drives) {
        table.AddRow({CliText::Utf8(drive.first), DriveText::BoardSoftware(drive.second),
                      std::to_string(drive.second.discImages.size()), DriveText::StartupDisc(drive.second)});
    }
    context.out.Result(table.ToText());
}

void DrivesCommand::WriteJson(CommandContext& context, const DriveInfoMap& drives) {
    Json::Array list = Json::NewArray();
    for (const auto& drive : drives) {
        Json::Object item = Json::NewObject();
        Json::Add(item, "root", Json::Text(drive.first));
        Json::Add(item, "boardSoftware", DriveText::BoardSoftwareJson(drive.second));
        Json::Add(item, "images", Json::Int(static_cast<int64_t>(drive.second.discImages.size())));
        const std::string startup = DriveText::StartupDisc(drive.second);
        // StartupDisc gives an empty string for none, which the JSON shows as null rather than as
        // "".
        Json::Add(item, "startupDisc", startup.empty() ? Json::Null() : Json::Text(startup));
        Json::Append(list, item);
    }
    Json::Object root = Json::NewObject();
    Json::Add(root, "drives", list);
    context.out.JsonDocument(root);
}
