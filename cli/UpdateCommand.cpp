/*
 * Surveys which drives need an update, narrows the worker to the chosen ones, then takes the
 * updater through a download phase and an install phase before reporting on each chosen drive. The
 * updater is stepped by Think calls in loops here, with the progress bar and the interrupt check
 * between them. With nothing chosen the command ends in success before the download.
 */
#include "cli/UpdateCommand.h"

#include <stdexcept>

#include "cli/CheckCommand.h"
#include "cli/CliText.h"
#include "cli/DeviceSession.h"
#include "cli/DriveFilterWorker.h"
#include "cli/ProgressBar.h"
#include "cli/UpdateSession.h"
#include "cli/UsageError.h"
#include "contracts/ICtrlFile.h"
#include "contracts/IConfig.h"
#include "updater/DownloadState.h"
#include "updater/IUpdater.h"
#include "updater/IUpdaterState.h"
#include "updater/IUpdaterUtilHelper.h"
#include "vek/process/vek_console.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

// The window's timer period: the updater's steps are made for it.
constexpr uint32_t kThinkMs = 1;

}  // namespace

int UpdateCommand::Run(CommandContext& context) {
    const bool all = context.line.Has("--all");
    // Throws when both or neither are given: --all with operands compares true with true, a bare
    // command false with false.
    if (all == !context.line.Operands().empty()) throw UsageError("Name the drives to update, or give --all.");
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    CheckCommand::RequireControlFile(session, context);
    std::set<std::wstring> chosen;
    {
        // This session has its own block, so it is gone before the second one is made on the same
        // DeviceSession.
        UpdateSession survey(session, session.GetWorker());
        chosen = ChooseDrives(context, session, survey);
    }
    if (chosen.empty()) return EXIT_STATUS_OK;
    // Declared before updates, which is given its address, so it is destroyed after it.
    DriveFilterWorker view(session.GetWorker(), chosen);
    UpdateSession updates(session, &view);
    if (!FetchArchive(context, updates)) {
        session.ReportErrors(context.out);
        // FetchArchive gives false for an interrupt and for a failed download alike; this check
        // tells them apart.
        if (vek_console_interrupted()) throw std::runtime_error("The update was cancelled.");
        throw std::runtime_error("The board software could not be downloaded.");
    }
    const bool finished = Install(context, updates);
    // Taken after a cancelled install too, so that drives listed as updated by then are still
    // reported as such.
    const std::list<std::wstring> updated = updates.GetUpdater()->TakeUpdatedDrives();
    session.ReportErrors(context.out);
    return Report(context, chosen, updated, !finished);
}

std::set<std::wstring> UpdateCommand::ChooseDrives(CommandContext& context, DeviceSession& session,
                                                   UpdateSession& updates) {
    const std::list<std::wstring> needing = updates.GetHelper()->GetKorvidDrivePathsThatNeedUpdate();
    std::set<std::wstring> chosen;
    if (context.line.Has("--all")) {
        chosen.insert(needing.begin(), needing.end());
        if (chosen.empty()) context.out.Message("No Korvid drive needs an update.");
        return chosen;
    }
    for (const std::string& path : context.line.Operands()) {
        const DriveInfo drive = session.FindDrive(path);
        bool needs = false;
        for (const std::wstring& root : needing) needs = needs || root == drive.rootPath;
        if (needs) {
            // chosen is a set, so a drive named twice is taken once.
            chosen.insert(drive.rootPath);
        } else {
            context.out.Message("The Korvid drive at " + CliText::Utf8(drive.rootPath) + " is up to date.");
        }
    }
    return chosen;
}

bool UpdateCommand::FetchArchive(CommandContext& context, UpdateSession& updates) {
    IUpdater* updater = updates.GetUpdater();
    IUpdaterState* state = updates.GetState();
    updater->Think();
    if (DownloadState* download = state->FindDownload(UPDATE_PACKAGE_LAUNCHER)) {
        // A length of zero or below counts as unknown; the bar then shows a percentage but no
        // speed.
        const uint64_t total = download->expectedLength > 0 ? static_cast<uint64_t>(download->expectedLength) : 0;
        ProgressBar bar(context.out.Messages(), context.messagesOnTerminal, "Downloading board software", total);
        // Looked up again on each turn, so a pointer from before Think is not used after it; null
        // ends the loop.
        while ((download = state->FindDownload(UPDATE_PACKAGE_LAUNCHER)) != nullptr) {
            if (vek_console_interrupted()) return false;
            bar.UpdateFraction(updater->GetUpdateInstallProgress(UPDATE_PACKAGE_LAUNCHER));
            updater->Think();
            VekTimerUtil::MakeDelay(kThinkMs);
        }
    }
    // This status counts as success: Run goes on to Install on it, also when the first Think left
    // no download to wait for.
    return updater->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER) == UPDATE_STATUS_UNAVAILABLE;
}

bool UpdateCommand::Install(CommandContext& context, UpdateSession& updates) {
    IUpdater* updater = updates.GetUpdater();
    IUpdaterState* state = updates.GetState();
    updater->BeginInstallingAllUpdates();
    // Total 0 gives a percentage without a speed. The bar's destructor ends its line before Run
    // writes messages, on the cancelled path too.
    ProgressBar bar(context.out.Messages(), context.messagesOnTerminal, "Installing board software", 0);
    while (!state->GetInstallKeys().empty()) {
        if (vek_console_interrupted()) {
            updater->CancelInstalls();
            return false;
        }
        bar.UpdateFraction(updater->GetUpdateInstallProgress(UPDATE_PACKAGE_LAUNCHER));
        updater->Think();
        VekTimerUtil::MakeDelay(kThinkMs);
    }
    return true;
}

int UpdateCommand::Report(CommandContext& context, const std::set<std::wstring>& chosen,
                          const std::list<std::wstring>& updated, bool cancelled) {
    // The chosen drives are the measure: with D and E chosen and D alone updated, D gets a result
    // line, E a message, and the status is failure.
    std::set<std::wstring> done(updated.begin(), updated.end());
    bool all = true;
    for (const std::wstring& root : chosen) {
        const std::string shown = CliText::Utf8(root);
        if (done.count(root)) {
            context.out.ResultLine("The Korvid drive at " + shown + " was updated.");
        } else {
            all = false;
            context.out.Message("The Korvid drive at " + shown +
                                (cancelled ? " was not updated: cancelled." : " could not be updated."));
        }
    }
    return all ? EXIT_STATUS_OK : EXIT_STATUS_FAILED;
}
