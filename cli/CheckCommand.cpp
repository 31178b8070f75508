/*
 * Gathers what can be updated and prints it as sentences or as one JSON document. Run waits for
 * the worker's first pass, insists on a control file, lets Find collect the facts into a Findings
 * value and hands that to one of the two writers. The writers decide nothing about updates
 * themselves: an empty version string in Findings tells them that nothing is on offer. The exit
 * status is OK whether or not updates were found.
 */
#include "cli/CheckCommand.h"

#include <stdexcept>

#include "cli/CliText.h"
#include "cli/DeviceSession.h"
#include "cli/DriveText.h"
#include "cli/UpdateSession.h"
#include "contracts/ICtrlFile.h"
#include "contracts/IPlatform.h"
#include "contracts/IVersion.h"
#include "updater/IUpdaterUtil.h"
#include "updater/IUpdaterUtilHelper.h"

namespace {

// Major 1, minor 4, build 12 gives "v1.4.12".
std::string VersionOf(const CtrlFileUpdateSection* section) {
    return "v" + std::to_string(section->major) + "." + std::to_string(section->minor) + "." +
           std::to_string(section->build);
}

}  // namespace

int CheckCommand::Run(CommandContext& context) {
    DeviceSession session(context.line.Development());
    // The control file and the drives are only complete once the first pass has ended; false means
    // the user interrupted the wait.
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    ICtrlFile* ctrl = RequireControlFile(session, context);
    // Declared after session, so it is destroyed first, while the worker it was given still
    // exists.
    UpdateSession updates(session, session.GetWorker());
    const Findings findings = Find(session, updates, ctrl, context.line.Development());
    session.ReportErrors(context.out);
    if (context.line.Json()) {
        WriteJson(context, findings, session);
    } else {
        WriteText(context, findings);
    }
    return EXIT_STATUS_OK;
}

// Writes the worker's log itself before throwing, because the exception skips the ReportErrors
// call in Run.
ICtrlFile* CheckCommand::RequireControlFile(DeviceSession& session, CommandContext& context) {
    ICtrlFile* ctrl = session.GetWorker()->GetCtrlFileInstance();
    if (ctrl) return ctrl;
    session.ReportErrors(context.out);
    throw std::runtime_error("The update control file could not be loaded.");
}

CheckCommand::Findings CheckCommand::Find(DeviceSession& session, UpdateSession& updates, ICtrlFile* ctrl,
                                          bool development) {
    const QualityEnum quality = development ? QUALITY_DEV : QUALITY_STABLE;
    Findings findings;
    findings.managerVersion = updates.GetVersion()->GetString();
    const CtrlFileUpdateSection* manager = ctrl->GetManagerUpdateSection(quality, session.GetPlatform()->GetPlatform());
    // A section without a URL counts as no offer, whatever its version numbers say; only with a
    // URL is the updater asked.
    if (!manager->url.empty() && updates.GetUtil()->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, updates.GetVersion())) {
        findings.managerAvailable = VersionOf(manager);
    }
    const CtrlFileUpdateSection* launcher = ctrl->GetLauncherUpdateSection(quality);
    // Not compared with any drive, so this can be set while the list of drives to update is empty.
    if (!launcher->url.empty()) findings.boardSoftware = VersionOf(launcher);
    findings.drives = updates.GetHelper()->GetKorvidDrivePathsThatNeedUpdate();
    return findings;
}

// The window's own sentences where it has one.
void CheckCommand::WriteText(CommandContext& context, const Findings& findings) {
    if (findings.managerAvailable.empty()) {
        context.out.ResultLine("Korvid Manager is at " + findings.managerVersion + " and up to date.");
    } else {
        context.out.ResultLine("Korvid Manager is at " + findings.managerVersion + " and can be updated to " +
                               findings.managerAvailable);
    }
    if (findings.boardSoftware.empty()) {
        context.out.ResultLine("No board software is offered.");
    } else {
        context.out.ResultLine("The board software available is " + findings.boardSoftware + ".");
    }
    for (const std::wstring& root : findings.drives) {
        context.out.ResultLine("The Korvid drive at " + CliText::Utf8(root) + " can be updated.");
    }
    if (findings.drives.empty()) context.out.ResultLine("No Korvid drive needs an update.");
}

void CheckCommand::WriteJson(CommandContext& context, const Findings& findings, DeviceSession& session) {
    Json::Object manager = Json::NewObject();
    Json::Add(manager, "version", Json::Text(findings.managerVersion));
    // The key is written in both cases, with null for "up to date", so the document keeps the same
    // shape.
    Json::Add(manager, "available",
              findings.managerAvailable.empty() ? Json::Null() : Json::Text(findings.managerAvailable));
    Json::Object board = Json::NewObject();
    Json::Add(board, "available", findings.boardSoftware.empty() ? Json::Null() : Json::Text(findings.boardSoftware));
    Json::Array drives = Json::NewArray();
    // Findings holds only roots, so the drives are enumerated again for their details. A root no
    // longer in this later list still gets an item, with boardSoftware null.
    const DriveInfoMap known = session.GetWorker()->EnumerateKorvidDriveInfo();
    for (const std::wstring& root : findings.drives) {
        Json::Object item = Json::NewObject();
        Json::Add(item, "root", Json::Text(root));
        auto drive = known.find(root);
        Json::Add(item, "boardSoftware",
                  drive == known.end() ? Json::Null() : DriveText::BoardSoftwareJson(drive->second));
        Json::Append(drives, item);
    }
    Json::Object root = Json::NewObject();
    Json::Add(root, "manager", manager);
    Json::Add(root, "boardSoftware", board);
    Json::Add(root, "drivesToUpdate", drives);
    context.out.JsonDocument(root);
}
