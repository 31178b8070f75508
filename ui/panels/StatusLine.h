#pragma once
// StatusLine: the line along the bottom of the window, one word on how the
// launcher archive stands and with it whether the manager is ready to work
// with drives. Its label changes only when the word does.
//
// Threading: user-interface thread only, where the updater runs too;
// IWorker's accessors copy under the worker's lock.
// Errors: the updater's exceptions pass through to the caller, which logs
// them.
// Ownership: the widgets belong to the frame, the services to the
// application; all outlive the line. Without an updater (null) the line
// stays hidden.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class IUpdater;
class IWorker;

class StatusLine {
public:
    struct Widgets {
        wxPanel* panel;
        wxStaticText* text;
        // The frame's sizer, laid out again when the line comes or goes.
        wxSizer* frame;
    };

    StatusLine(const Widgets& widgets, IUpdater* updater, IWorker* worker);

    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void Refresh();

private:
    const char* Word();
    static bool UpdateServerSet();

    Widgets w_;
    IUpdater* updater_;
    IWorker* worker_;
};
