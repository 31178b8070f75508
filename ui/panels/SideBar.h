#pragma once
// SideBar: the left column of the window. It lists every Korvid drive the
// worker knows, then every board seen on the network, one entry each with
// its picture, and highlights the selected one; without drives it tells
// what the manager is waiting for. It is rebuilt from scratch whenever the
// selection facade's checksums change. A click anywhere on an entry goes to
// the handler it was given, with the entry's SidebarEventData; so does
// Space or Return on the entry with the keyboard focus, and the arrow keys
// choose the entry above or below (SideBarEntry).
//
// A drive that is a volume of its own (not merely a folder named in
// KORVID_DRIVE_ROOTS) has an "Eject" button, the same action in its context
// menu, and Ctrl+E ejects the selected drive; each hands the drive's root to
// the eject handler it was given.
//
// Threading: user-interface thread only. IManager's and IWorker's accessors
// copy under the worker's lock.
// Errors: throws nothing of its own.
// Ownership: the widgets belong to the frame, the services to the
// application; all outlive the sidebar. The sidebar unbinds its entries
// when it goes, before the frame destroys them.
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/panels/EventRelay.h"

class IManager;
class IWorker;
class SideBarEntry;

class SideBar {
public:
    struct Widgets {
        wxScrolled<wxPanel>* sideBar;
        wxBoxSizer* sizer;
    };

    SideBar(const Widgets& widgets, IManager* manager, IWorker* worker, std::function<void(wxMouseEvent&)> onEntryClick,
            std::function<void(const std::wstring&)> onEject);
    ~SideBar();

    SideBar(const SideBar&) = delete;
    SideBar& operator=(const SideBar&) = delete;

    // Rebuilds every entry from the selection facade; the first call also
    // deletes the placeholders of the layout.
    void Refresh();

private:
    void DisconnectSideBarEvents();
    wxPanel* StartEntry(bool selected, const wxString& picturePath, std::vector<wxWindow*>& clickable,
                        wxBoxSizer*& sizer, const std::wstring& root, const std::string& address);
    // The entry that has the keyboard focus, if any.
    const SideBarEntry* FocusedEntry() const;
    // Tells each entry its neighbours for the arrow keys; refocus gives the
    // focus to the entry of root or address.
    void LinkEntries(bool refocus, const std::wstring& root, const std::string& address);
    wxPanel* AddDriveEntry(const std::wstring& root, const std::wstring& selectedRoot, const wxString& summary);
    wxPanel* AddBoardEntry(const std::string& address, const std::string& selectedAddress);
    void FinishEntry(wxPanel* panel, const std::vector<wxWindow*>& clickable, const std::wstring& root,
                     const std::string& address);
    void AddHint();
    void AddEjectButton(wxPanel* panel, wxBoxSizer* sizer, const std::wstring& root);
    void OfferEjectMenu(const std::vector<wxWindow*>& clickable, const std::wstring& root);
    void OnKey(wxKeyEvent& event);
    void ScrollTo(wxWindow* entry);
    static void ShowShortened(wxStaticText* label, const wxString& text, wxEllipsizeMode mode);

    Widgets w_;
    IManager* manager_;
    IWorker* worker_;
    // The entry panels bound to the click relay.
    std::vector<wxWindow*> sideBarPanels_;
    const EventRelay<wxMouseEvent> entryClick_;
    const std::function<void(const std::wstring&)> onEject_;
    // The window whose keys the sidebar listens to for Ctrl+E.
    wxWindow* keyWindow_;
};
