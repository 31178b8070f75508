#pragma once
// SideBarEntry: one drive or board of the sidebar, as a window the keyboard
// reaches. Tab stops at it; Space or Return chooses it as a click does; the
// arrow keys move to the entry above or below and choose that one. The
// entry with the keyboard focus shows a dotted frame.
//
// Threading: user-interface thread only.
// Errors: throws nothing of its own.
// Ownership: a child window of the sidebar; the toolkit destroys it. Its
// neighbours are siblings rebuilt with it, never outliving it.
#include <wx/event.h>
#include <wx/panel.h>

#include <string>

class SideBarEntry : public wxPanel {
public:
    // root for a drive's entry, address for a board's (the other empty).
    SideBarEntry(wxWindow* parent, wxWindowID id, const std::wstring& root, const std::string& address);

    SideBarEntry(const SideBarEntry&) = delete;
    SideBarEntry& operator=(const SideBarEntry&) = delete;

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    const std::wstring& Root() const { return root_; }
    const std::string& Address() const { return address_; }
    void SetNeighbours(SideBarEntry* above, SideBarEntry* below);
    // What a click on the entry does: the left button's press reaches the
    // handlers bound to the entry.
    void Choose();

private:
    void OnPaint(wxPaintEvent& event);
    void OnFocusChanged(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void MoveTo(SideBarEntry* entry);

    std::wstring root_;
    std::string address_;
    SideBarEntry* above_ = nullptr;
    SideBarEntry* below_ = nullptr;
};
