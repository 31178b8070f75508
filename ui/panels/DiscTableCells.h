#pragma once
// DiscTableCells: the cells of the disc table. Each cell is a panel of its
// own, a child of the table's panel, added to the table's grid with 0,
// wxEXPAND, 0. The start-up radio buttons and the instant-seeking check
// boxes are bound to the handlers given, with the EventData that names
// their image, and are kept so that they can be unbound before they go; a
// turn of the mouse wheel over a row's cell goes to the wheel handler.
//
// Threading: user-interface thread only.
// Errors: throws nothing of its own.
// Ownership: the toolkit owns the cells (with the panel) and each EventData
// (with its binding). The cells unbind their controls when they go, before
// the frame destroys them.
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <functional>
#include <vector>

#include "ui/panels/EventData.h"
#include "ui/panels/EventRelay.h"

class DiscTableCells {
public:
    struct Handlers {
        std::function<void(wxCommandEvent&)> radioChanged;
        std::function<void(wxCommandEvent&)> checkboxChanged;
        std::function<void(wxMouseEvent&)> wheel;
    };

    DiscTableCells(wxFlexGridSizer* grid, Handlers handlers);
    ~DiscTableCells();

    DiscTableCells(const DiscTableCells&) = delete;
    DiscTableCells& operator=(const DiscTableCells&) = delete;

    void AddToFlexSizerHelperForTitle(wxWindow* parent, const wxString& title, const wxString& help);
    wxStaticText* AddToFlexSizerHelperForText(wxWindow* parent, const wxString& text, const wxString& help);
    wxRadioButton* AddToFlexSizerHelperForRadioButton(wxWindow* parent, bool value, EventData* data,
                                                      const wxString& help);
    wxCheckBox* AddToFlexSizerHelperForCheckbox(wxWindow* parent, bool value, bool enabled, EventData* data,
                                                const wxString& label);
    // The empty cell that ends a row and takes the extra width.
    void AddFiller(wxWindow* parent, long style, bool windowColour);

    // Unbinds every control; the table clears the grid next.
    void DisconnectListCtrlEvents();
    // Unbinds the row's controls and destroys its cells, the last of the
    // grid. `seeking` is null without the advanced column.
    void RemoveLastRow(wxRadioButton* startup, wxCheckBox* seeking);

private:
    wxFlexGridSizer* grid_;
    std::vector<wxCheckBox*> tableCheckBoxes_;
    std::vector<wxRadioButton*> tableRadioButtons_;
    const EventRelay<wxCommandEvent> radioChanged_;
    const EventRelay<wxCommandEvent> checkboxChanged_;
    const EventRelay<wxMouseEvent> wheel_;
};
