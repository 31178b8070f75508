#include "ui/panels/SideBarEntry.h"

#include <wx/dcclient.h>
#include <wx/pen.h>

#include "ui/ui_widgets.h"

SideBarEntry::SideBarEntry(wxWindow* parent, wxWindowID id, const std::wstring& root, const std::string& address)
    : root_(root), address_(address) {
    // Created here rather than by the base's constructor, so that the
    // toolkit asks this class whether the window takes the focus.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    SetCanFocus(true);
    Bind(wxEVT_PAINT, &SideBarEntry::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &SideBarEntry::OnFocusChanged, this);
    Bind(wxEVT_KILL_FOCUS, &SideBarEntry::OnFocusChanged, this);
    Bind(wxEVT_KEY_DOWN, &SideBarEntry::OnKeyDown, this);
}

void SideBarEntry::SetNeighbours(SideBarEntry* above, SideBarEntry* below) {
    above_ = above;
    below_ = below;
}

void SideBarEntry::Choose() {
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(this);
    press.SetId(GetId());
    ProcessWindowEvent(press);
}

// The frame is drawn in the entry's margin, where its texts and picture
// never are, in the colour of text on the entry's background.
void SideBarEntry::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!HasFocus()) {
        return;
    }
    const bool highlighted = GetBackgroundColour() == SystemColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetPen(
        wxPen(SystemColour(highlighted ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(GetClientRect().Deflate(1));
}

void SideBarEntry::OnFocusChanged(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

void SideBarEntry::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_SPACE:
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: Choose(); return;
        case WXK_UP:
        case WXK_LEFT: MoveTo(above_); return;
        case WXK_DOWN:
        case WXK_RIGHT: MoveTo(below_); return;
        default: event.Skip(); return;
    }
}

// The entries are rebuilt once the choice is seen; the sidebar gives the
// focus to the new entry of the same drive or board.
void SideBarEntry::MoveTo(SideBarEntry* entry) {
    if (!entry) {
        return;
    }
    entry->SetFocus();
    entry->Choose();
}
