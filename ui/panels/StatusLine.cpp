#include "ui/panels/StatusLine.h"

StatusLine::StatusLine(const Widgets& widgets) : w_(widgets) {}

void StatusLine::Show(const Facts& facts) {
    const wxString label(WordFor(facts));
    if (w_.panel->IsShown() && w_.text->GetLabelText() == label) {
        return;
    }
    w_.text->SetLabelText(label);
    w_.panel->Show();
    w_.panel->Layout();
    w_.frame->Layout();
}

void StatusLine::Hide() {
    if (w_.panel->IsShown()) {
        w_.panel->Hide();
        w_.frame->Layout();
    }
}

const char* StatusLine::WordFor(const Facts& facts) {
    switch (facts.launcher) {
        case UPDATE_STATUS_CHECKING:
            // The worker fetches the control file before the disc database; with
            // the database done and still no control file, none came from the
            // server or the cache, and none will in this run.
            // A build whose default server is a placeholder, run without the
            // setting, has nothing to reach: it says so instead of blaming the
            // network.
            if (facts.idsLoaded && !facts.controlFileLoaded) {
                return facts.updateServerSet ? "Update server unreachable"
                                             : "No update server is set (KORVID_UPDATE_SERVER)";
            }
            return "Checking";
        case UPDATE_STATUS_UNAVAILABLE:
        case UPDATE_STATUS_INSTALLED:
            if (!facts.idsLoaded) {
                return "Downloading";
            }
            return facts.drivesFound ? "Ready" : "Discovering";
        case UPDATE_STATUS_AVAILABLE:
        case UPDATE_STATUS_DOWNLOADING: return "Working";
        default: return "Something went horribly wrong";
    }
}
