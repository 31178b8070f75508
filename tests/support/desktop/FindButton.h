#pragma once
// Finds a button by its label anywhere below a window, so a test or benchmark
// can press what the user would press.
#include <wx/button.h>
#include <wx/window.h>

namespace korvid_test {

inline wxButton* FindButton(wxWindow* parent, const wxString& label) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            if (button->GetLabelText() == label) return button;
        }
        if (wxButton* found = FindButton(child, label)) return found;
    }
    return nullptr;
}

}  // namespace korvid_test
