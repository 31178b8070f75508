#pragma once
// ErrorDrawer: the drawer at the top of the right-hand column that holds the
// errors the worker logged since the user last cleared them. Collapsed, it
// tells how many there are; its picture expands it to the list, oldest
// first. It is shown only while it holds errors, and redrawn only when they
// or its expanded state changed.
//
// It takes the lines themselves, not the worker that logged them, so that it
// can be built and shown on its own.
//
// Threading: user-interface thread only.
// Errors: throws nothing of its own.
// Ownership: the widgets belong to the frame and outlive the drawer.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <list>
#include <string>

class ErrorDrawer {
public:
    struct Widgets {
        wxPanel* drawer;
        wxStaticBitmap* expandPicture;
        wxStaticText* title;
        wxTextCtrl* list;
        // The right-hand column, laid out again after every change.
        wxSizer* column;
    };

    explicit ErrorDrawer(const Widgets& widgets);

    ErrorDrawer(const ErrorDrawer&) = delete;
    ErrorDrawer& operator=(const ErrorDrawer&) = delete;

    // One polling pass: adds the errors that arrived since the last pass
    // (oldest first) and redraws when they, "Clear" or the picture changed
    // what the drawer shows.
    void Poll(std::list<std::string> arrived);
    // Draws the drawer as its errors and expanded state are now.
    void Refresh();

    // The user's actions; the next pass shows them.
    void ToggleExpanded() { errorsExpanded_ = !errorsExpanded_; }
    void Clear() { errors_.clear(); }

private:
    Widgets w_;
    std::list<std::string> errors_;
    bool errorsExpanded_ = false;
    // What the screen shows since the last pass.
    bool drawnErrorsPresent_ = false;
    bool drawnErrorsExpanded_ = false;
};
