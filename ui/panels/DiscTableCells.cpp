/*
 * Builds the table's cells one at a time and takes them down a row at a time from the end. Each
 * adding call appends to the grid, so the order of calls alone decides which row and column a cell
 * lands in. Radio buttons and check boxes are also recorded in two lists, and unbinding everything
 * goes through those lists, so it has to happen while the controls still exist.
 */
#include "ui/panels/DiscTableCells.h"

#include <wx/panel.h>
#include <wx/statbmp.h>

#include <algorithm>

#include "ui/ui_widgets.h"

namespace {

const char kQuestionPic[] = "manager_pics/question.png";

// A cell of a row: a plain panel on the colour of a list.
wxPanel* NewRowCell(wxWindow* parent) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    panel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    return panel;
}

}  // namespace

// Unbind finds a binding by the address of the functor it was made with, so these relay members,
// not the handlers passed in, are what the controls get bound to.
DiscTableCells::DiscTableCells(wxFlexGridSizer* grid, Handlers handlers)
    : grid_(grid),
      radioChanged_(std::move(handlers.radioChanged)),
      checkboxChanged_(std::move(handlers.checkboxChanged)),
      wheel_(std::move(handlers.wheel)) {}

DiscTableCells::~DiscTableCells() { DisconnectListCtrlEvents(); }

void DiscTableCells::DisconnectListCtrlEvents() {
    for (wxCheckBox* box : tableCheckBoxes_) {
        // With no user data named, this matches whatever EventData the binding carries. The
        // toolkit deletes that data with the binding, so pointers to it kept elsewhere are stale
        // afterwards.
        box->Unbind(wxEVT_CHECKBOX, checkboxChanged_);
    }
    for (wxRadioButton* radio : tableRadioButtons_) {
        radio->Unbind(wxEVT_RADIOBUTTON, radioChanged_);
    }
    // Emptied so that a second call, such as the destructor's, does not reach for controls
    // destroyed in between.
    tableCheckBoxes_.clear();
    tableRadioButtons_.clear();
}

void DiscTableCells::RemoveLastRow(wxRadioButton* startup, wxCheckBox* seeking) {
    startup->Unbind(wxEVT_RADIOBUTTON, radioChanged_);
    // A pointer left in the list would make a later DisconnectListCtrlEvents call Unbind on a
    // destroyed button.
    tableRadioButtons_.erase(std::remove(tableRadioButtons_.begin(), tableRadioButtons_.end(), startup),
                             tableRadioButtons_.end());
    if (seeking) {
        seeking->Unbind(wxEVT_CHECKBOX, checkboxChanged_);
        tableCheckBoxes_.erase(std::remove(tableCheckBoxes_.begin(), tableCheckBoxes_.end(), seeking),
                               tableCheckBoxes_.end());
    }
    // A row is as many grid items as there are columns, so the column count must still be the one
    // the row was built with.
    const int cells = grid_->GetCols();
    for (int i = 0; i < cells; ++i) {
        // Read again on each turn because Remove shrinks the grid: with 4 columns and 12 items,
        // items 11, 10, 9 and 8 go. The grid must hold a whole row, since the subtraction wraps at
        // zero items.
        const size_t last = grid_->GetItemCount() - 1;
        wxWindow* cell = grid_->GetItem(last)->GetWindow();
        // Remove deletes the sizer's item but leaves the window alive, so the window is fetched
        // before and destroyed after; the controls inside go with it as its children.
        grid_->Remove(int(last));
        if (cell) {
            cell->Destroy();
        }
    }
}

void DiscTableCells::AddFiller(wxWindow* parent, long style, bool windowColour) {
    auto* filler = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    if (windowColour) {
        filler->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    }
    grid_->Add(filler, 0, wxEXPAND, 0);
}

void DiscTableCells::AddToFlexSizerHelperForTitle(wxWindow* parent, const wxString& title, const wxString& help) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the label the spare width, which keeps the picture at the title's right
    // edge.
    sizer->Add(NewLabel(panel, wxID_ANY, title), 1, wxEXPAND | wxALL, 5);
    if (!help.empty()) {
        if (wxStaticBitmap* question = LoadImageConditional(panel, wxID_ANY, kQuestionPic)) {
            question->SetToolTip(help);
            sizer->Add(question, 0, wxALL, 5);
        }
    }
    SetAndFit(panel, sizer);
    grid_->Add(panel, 0, wxEXPAND, 0);
}

wxStaticText* DiscTableCells::AddToFlexSizerHelperForText(wxWindow* parent, const wxString& text,
                                                          const wxString& help) {
    wxPanel* panel = NewRowCell(parent);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    wxStaticText* label = NewLabel(panel, wxID_ANY, text);
    if (!help.empty()) {
        label->SetToolTip(help);
    }
    sizer->Add(label, 0, wxALL, 5);
    SetAndFit(panel, sizer);
    grid_->Add(panel, 0, wxEXPAND, 0);
    // A turn of the wheel anywhere over the rows moves them.
    panel->Bind(wxEVT_MOUSEWHEEL, wheel_);
    return label;
}

wxRadioButton* DiscTableCells::AddToFlexSizerHelperForRadioButton(wxWindow* parent, bool value, EventData* data,
                                                                  const wxString& help) {
    wxPanel* panel = NewRowCell(parent);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Each button sits in a cell of its own, so the toolkit does not make
    // them exclusive; the table keeps exactly one on after every click.
    // A lone button in a group cannot be turned off on every platform, so
    // each gets a hidden partner that takes the "on" state when it is off.
    auto* radio = new wxRadioButton(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    // Without wxRB_GROUP it joins the group the button above began, so turning either on turns the
    // other off.
    auto* offPartner = new wxRadioButton(panel, wxID_ANY, wxEmptyString);
    offPartner->Hide();
    if (!help.empty()) {
        radio->SetToolTip(help);
    }
    if (value) {
        radio->SetValue(true);
    } else {
        offPartner->SetValue(true);
    }
    sizer->Add(radio, 0, wxALL, 5);
    // The binding takes ownership of data, so each control needs an EventData of its own.
    radio->Bind(wxEVT_RADIOBUTTON, radioChanged_, wxID_ANY, wxID_ANY, data);
    tableRadioButtons_.push_back(radio);
    SetAndFit(panel, sizer);
    grid_->Add(panel, 0, wxEXPAND, 0);
    panel->Bind(wxEVT_MOUSEWHEEL, wheel_);
    return radio;
}

wxCheckBox* DiscTableCells::AddToFlexSizerHelperForCheckbox(wxWindow* parent, bool value, bool enabled, EventData* data,
                                                            const wxString& label) {
    wxPanel* panel = NewRowCell(parent);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* box = new wxCheckBox(panel, wxID_ANY, wxEmptyString);
    box->SetValue(value);
    box->Enable(enabled);
    if (!label.empty()) {
        box->SetLabelText(label);
    }
    sizer->Add(box, 0, wxALL, 5);
    box->Bind(wxEVT_CHECKBOX, checkboxChanged_, wxID_ANY, wxID_ANY, data);
    tableCheckBoxes_.push_back(box);
    SetAndFit(panel, sizer);
    grid_->Add(panel, 0, wxEXPAND, 0);
    panel->Bind(wxEVT_MOUSEWHEEL, wheel_);
    return box;
}
