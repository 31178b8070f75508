#pragma once
// StatusLine: the line along the bottom of the window, one word on how the
// launcher archive stands and with it whether the manager is ready to work
// with drives. Its label changes only when the word does. It is given the
// facts the word follows from, not the services that know them, so that it
// can be built and shown on its own.
//
// Threading: user-interface thread only.
// Errors: throws nothing of its own.
// Ownership: the widgets belong to the frame and outlive the line.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "updater/UpdateStatus.h"

class StatusLine {
public:
    struct Widgets {
        wxPanel* panel;
        wxStaticText* text;
        // The frame's sizer, laid out again when the line comes or goes.
        wxSizer* frame;
    };

    // What the word follows from.
    struct Facts {
        // The launcher archive's status at the updater.
        UpdateStatus launcher = UPDATE_STATUS_CHECKING;
        // The worker has loaded the disc database (or given up on it).
        bool idsLoaded = false;
        // The worker holds the update control file.
        bool controlFileLoaded = false;
        // The worker has scanned at least one Korvid drive.
        bool drivesFound = false;
        // An update server is named (a build's placeholder default is not).
        bool updateServerSet = true;
    };

    explicit StatusLine(const Widgets& widgets);

    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void Show(const Facts& facts);
    // For a window without an updater: there is nothing to tell.
    void Hide();

private:
    static const char* WordFor(const Facts& facts);

    Widgets w_;
};
