/*
 * Both commands find the drive and the image, change the policy object that the drive points to,
 * and have the worker save it; without SavePolicy the change would stay in memory. The success
 * message comes after the save, so an exception from it leaves that message out.
 */
#include "cli/PolicyCommand.h"

#include "cli/CliText.h"
#include "cli/DeviceSession.h"
#include "cli/UsageError.h"

int PolicyCommand::RunSetDefault(CommandContext& context) {
    const std::vector<std::string>& operands = context.line.Operands();
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    const DriveInfo drive = session.FindDrive(operands[0]);
    const DiscInfo& image = DeviceSession::FindImage(drive, operands[1]);
    drive.policy->SetDefaultImageName(image.fileName);
    session.ReportErrors(context.out);
    session.GetWorker()->SavePolicy(drive.policy, drive.rootPath);
    context.out.Message("The board now loads " + CliText::Utf8(image.fileName) + " at start.");
    return EXIT_STATUS_OK;
}

int PolicyCommand::RunSet(CommandContext& context) {
    const std::vector<std::string>& operands = context.line.Operands();
    // A trial run on a throwaway entry: missing or contrary flags are refused before the session
    // is opened and a drive is looked for.
    PolicyEntry probe;
    ApplyFlags(context.line, probe);
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    const DriveInfo drive = session.FindDrive(operands[0]);
    const DiscInfo& image = DeviceSession::FindImage(drive, operands[1]);
    PolicyEntryMap entries = drive.policy->GetAllEntries();
    // Changes a local copy, which SetAllEntries puts back. An image without an entry gets a new
    // one here; flags not given keep their value.
    ApplyFlags(context.line, entries[image.fileName]);
    drive.policy->SetAllEntries(entries);
    session.ReportErrors(context.out);
    session.GetWorker()->SavePolicy(drive.policy, drive.rootPath);
    context.out.Message("Saved the flags of " + CliText::Utf8(image.fileName) + ".");
    return EXIT_STATUS_OK;
}

void PolicyCommand::ApplyFlags(const CommandLine& line, PolicyEntry& entry) {
    if (!line.Has("--required") && !line.Has("--no-required") && !line.Has("--instant-seeking") &&
        !line.Has("--no-instant-seeking")) {
        throw UsageError("Give at least one flag to set.");
    }
    ApplyFlag(line, "--required", "--no-required", entry.isRequired);
    ApplyFlag(line, "--instant-seeking", "--no-instant-seeking", entry.instantSeeking);
}

void PolicyCommand::ApplyFlag(const CommandLine& line, const char* on, const char* off, bool& flag) {
    // Checked before either assignment, so a contrary pair leaves the flag as it was.
    if (line.Has(on) && line.Has(off)) throw UsageError(std::string(on) + " and " + off + " contradict each other.");
    if (line.Has(on)) flag = true;
    if (line.Has(off)) flag = false;
}
