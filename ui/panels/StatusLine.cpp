#include "ui/panels/StatusLine.h"

#include "updater/IUpdater.h"
#include "contracts/IWorker.h"
#include "worker/ServerAddress.h"

#include <exception>

StatusLine::StatusLine(const Widgets& widgets, IUpdater* updater, IWorker* worker)
    : w_(widgets), updater_(updater), worker_(worker) {}

void StatusLine::Refresh() {
    if (!updater_) {
        if (w_.panel->IsShown()) {
            w_.panel->Hide();
            w_.frame->Layout();
        }
        return;
    }
    const wxString label(Word());
    if (w_.panel->IsShown() && w_.text->GetLabelText() == label) {
        return;
    }
    w_.text->SetLabelText(label);
    w_.panel->Show();
    w_.panel->Layout();
    w_.frame->Layout();
}

// A build whose default server is a placeholder, run without the setting,
// has nothing to reach: it says so instead of blaming the network.
bool StatusLine::UpdateServerSet() {
    try {
        ServerAddress::UpdateServer();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const char* StatusLine::Word() {
    switch (updater_->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER)) {
        case UPDATE_STATUS_CHECKING:
            // The worker fetches the control file before the disc database; with
            // the database done and still no control file, none came from the
            // server or the cache, and none will in this run.
            if (worker_->DiscAndPlayerIDsSuccessfullyLoaded() && !worker_->GetCtrlFileInstance()) {
                return UpdateServerSet() ? "Update server unreachable"
                                         : "No update server is set (KORVID_UPDATE_SERVER)";
            }
            return "Checking";
        case UPDATE_STATUS_UNAVAILABLE:
        case UPDATE_STATUS_INSTALLED:
            if (!worker_->DiscAndPlayerIDsSuccessfullyLoaded()) {
                return "Downloading";
            }
            return worker_->EnumerateKorvidDriveInfo().empty() ? "Discovering" : "Ready";
        case UPDATE_STATUS_AVAILABLE:
        case UPDATE_STATUS_DOWNLOADING: return "Working";
        default: return "Something went horribly wrong";
    }
}
