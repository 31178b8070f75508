#include "ui/panels/SideBar.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statline.h>

#include <algorithm>

#include "ui/panels/SideBarEntry.h"
#include "ui/panels/SidebarEventData.h"
#include "ui/ui_widgets.h"
#include "policy/IPolicy.h"
#include "worker/IManager.h"
#include "contracts/IWorker.h"
#include "vek/volumes/vek_volume.h"

namespace {

const char kUsbPic[] = "manager_pics/usb.png";
const char kBoardPic[] = "manager_pics/korvid_pcb.png";

// Every control of an entry shares this id; clicks are told apart by the
// data bound with them.
constexpr wxWindowID kSideBarEntryId = 2;
// Room for text inside an entry of the sidebar's minimum width: a longer
// root or summary is shortened rather than cut off at both sides.
constexpr int kSideBarTextWidth = 170;
const char kNoImages[] = "No disc images installed";
const char kEjectLabel[] = "Eject";
const char kEjectHelp[] = "Finish writing to this drive and unmount it, so that it can be removed safely (Ctrl+E)";

wxFont BoldFont() {
    return wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

// The disc the board loads at start (the policy's default) stands for the
// drive, else its first named image, followed by "..." when the drive holds
// more; an image without a disc name (one the database does not know) is
// shown by its file name rather than by nothing.
wxString DriveSummary(const DriveInfo& drive) {
    if (drive.discImages.empty()) {
        return kNoImages;
    }
    const std::wstring startup = drive.policy ? drive.policy->GetDefaultImageName() : std::wstring();
    const auto loaded = std::find_if(drive.discImages.begin(), drive.discImages.end(),
                                     [&](const DiscInfo& disc) { return disc.fileName == startup; });
    if (!startup.empty() && loaded != drive.discImages.end()) {
        wxString summary = loaded->discName.empty() ? wxString(loaded->fileName) : FromUtf8Lenient(loaded->discName);
        return drive.discImages.size() > 1 ? summary + "..." : summary;
    }
    const auto named = std::find_if(drive.discImages.begin(), drive.discImages.end(),
                                    [](const DiscInfo& disc) { return !disc.discName.empty(); });
    wxString summary = named != drive.discImages.end() ? FromUtf8Lenient(named->discName)
                                                       : wxString(drive.discImages.front().fileName);
    if (drive.discImages.size() > 1) {
        summary += "...";
    }
    return summary;
}

// Texts on the highlight colour take the colour the desktop pairs with it.
void HighlightTexts(const std::vector<wxWindow*>& windows) {
    for (wxWindow* window : windows) {
        if (auto* text = dynamic_cast<wxStaticText*>(window)) {
            text->SetForegroundColour(SystemColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        }
    }
}

}  // namespace

SideBar::SideBar(const Widgets& widgets, IManager* manager, IWorker* worker,
                 std::function<void(wxMouseEvent&)> onEntryClick, std::function<void(const std::wstring&)> onEject)
    : w_(widgets),
      manager_(manager),
      worker_(worker),
      entryClick_(std::move(onEntryClick)),
      onEject_(std::move(onEject)),
      keyWindow_(wxGetTopLevelParent(widgets.sideBar)) {
    if (keyWindow_) {
        keyWindow_->Bind(wxEVT_CHAR_HOOK, &SideBar::OnKey, this);
    }
}

// The entries are destroyed with the frame, after the handler they reach.
SideBar::~SideBar() {
    DisconnectSideBarEvents();
    if (keyWindow_) {
        keyWindow_->Unbind(wxEVT_CHAR_HOOK, &SideBar::OnKey, this);
    }
}

// Ctrl+E ejects the selected drive when it can be ejected; every other key
// goes on to the window.
void SideBar::OnKey(wxKeyEvent& event) {
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'E') {
        const std::wstring root = manager_->GetSelectedDrivePath();
        if (!root.empty() && vek_is_volume_root(root)) {
            onEject_(root);
            return;
        }
    }
    event.Skip();
}

void SideBar::DisconnectSideBarEvents() {
    for (wxWindow* panel : sideBarPanels_) {
        panel->Unbind(wxEVT_LEFT_DOWN, entryClick_);
    }
    sideBarPanels_.clear();
}

void SideBar::Refresh() {
    // The keyboard's place in the sidebar survives the rebuild: the new
    // entry of the same drive or board takes the focus back.
    const SideBarEntry* focused = FocusedEntry();
    const std::wstring focusedRoot = focused ? focused->Root() : std::wstring();
    const std::string focusedAddress = focused ? focused->Address() : std::string();
    DisconnectSideBarEvents();
    w_.sizer->Clear(true);

    const std::wstring selectedRoot = manager_->GetSelectedDrivePath();
    const std::string selectedAddress = manager_->GetSelectedIp();
    wxWindow* selectedEntry = nullptr;
    const DriveInfoMap drives = manager_->GetDriveInfo();
    for (const auto& drive : drives) {
        wxPanel* entry = AddDriveEntry(drive.first, selectedRoot, DriveSummary(drive.second));
        if (drive.first == selectedRoot) {
            selectedEntry = entry;
        }
    }
    for (const auto& board : manager_->GetKorvidIpInfo()) {
        wxPanel* entry = AddBoardEntry(board.first, selectedAddress);
        if (board.first == selectedAddress) {
            selectedEntry = entry;
        }
    }
    if (drives.empty()) {
        AddHint();
    }
    LinkEntries(focused != nullptr, focusedRoot, focusedAddress);
    ScrollingLayout(w_.sideBar);
    // A drive or board added above the selected one must not push it out
    // of sight.
    if (selectedEntry) {
        ScrollTo(selectedEntry);
    }
}

const SideBarEntry* SideBar::FocusedEntry() const {
    const wxWindow* focus = wxWindow::FindFocus();
    for (wxWindow* panel : sideBarPanels_) {
        if (panel == focus) {
            return static_cast<const SideBarEntry*>(panel);
        }
    }
    return nullptr;
}

void SideBar::LinkEntries(bool refocus, const std::wstring& root, const std::string& address) {
    SideBarEntry* above = nullptr;
    for (size_t i = 0; i < sideBarPanels_.size(); ++i) {
        auto* entry = static_cast<SideBarEntry*>(sideBarPanels_[i]);
        auto* below = i + 1 < sideBarPanels_.size() ? static_cast<SideBarEntry*>(sideBarPanels_[i + 1]) : nullptr;
        entry->SetNeighbours(above, below);
        if (refocus && entry->Root() == root && entry->Address() == address) {
            entry->SetFocus();
        }
        above = entry;
    }
}

void SideBar::AddHint() {
    const char* hint = worker_->DiscAndPlayerIDsSuccessfullyLoaded()
                           ? "I am scanning for Korvid drives now.  You may insert a Korvid USB drive at any time."
                           : "I am trying to download required data from the internet now.";
    auto* text = NewLabel(w_.sideBar, wxID_ANY, hint);
    // As wide as the entries' texts: the column is narrow enough as it is.
    text->Wrap(kSideBarTextWidth);
    w_.sizer->Add(text, 0, wxALIGN_CENTER | wxALL, 5);
}

void SideBar::ScrollTo(wxWindow* entry) {
    int unitX = 0;
    int unitY = 0;
    w_.sideBar->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY <= 0) {
        return;
    }
    const int viewHeight = w_.sideBar->GetClientSize().y;
    const int top = w_.sideBar->CalcUnscrolledPosition(entry->GetPosition()).y;
    const int bottom = top + entry->GetSize().y;
    const int viewTop = w_.sideBar->GetViewStart().y * unitY;
    if (top < viewTop) {
        w_.sideBar->Scroll(-1, top / unitY);
    } else if (bottom > viewTop + viewHeight) {
        w_.sideBar->Scroll(-1, (bottom - viewHeight + unitY - 1) / unitY);
    }
}

// The panel of one entry with its picture on top; everything added to
// `clickable` selects the entry when clicked.
wxPanel* SideBar::StartEntry(bool selected, const wxString& picturePath, std::vector<wxWindow*>& clickable,
                             wxBoxSizer*& sizer, const std::wstring& root, const std::string& address) {
    auto* panel = new SideBarEntry(w_.sideBar, kSideBarEntryId, root, address);
    if (selected) {
        panel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_HIGHLIGHT));
    }
    sizer = new wxBoxSizer(wxVERTICAL);
    clickable.push_back(panel);
    if (wxStaticBitmap* picture = LoadImageConditional(panel, kSideBarEntryId, picturePath)) {
        sizer->Add(picture, 0, wxALIGN_CENTER | wxALL, 5);
        clickable.push_back(picture);
    }
    return panel;
}

wxPanel* SideBar::AddDriveEntry(const std::wstring& root, const std::wstring& selectedRoot, const wxString& summary) {
    const bool selected = root == selectedRoot;
    std::vector<wxWindow*> clickable;
    wxBoxSizer* sizer = nullptr;
    wxPanel* panel = StartEntry(selected, kUsbPic, clickable, sizer, root, std::string());
    // A long root keeps its end, the folder that names the drive; a long
    // summary keeps its start, and the one "..." at its end then stands for
    // the rest of the name and the further images alike. The whole text is
    // the tooltip of what had to be shortened.
    auto* rootText = NewLabel(panel, kSideBarEntryId, wxString());
    ShowShortened(rootText, wxString(root), wxELLIPSIZE_START);
    sizer->Add(rootText, 0, wxALIGN_CENTER, 0);
    clickable.push_back(rootText);
    auto* summaryText = new wxStaticText(panel, kSideBarEntryId, wxString(), wxDefaultPosition, wxDefaultSize,
                                         wxALIGN_CENTRE_HORIZONTAL);
    if (selected) {
        summaryText->SetFont(BoldFont());
    }
    if (summary == kNoImages) {
        // Words of the manager's own wrap rather than lose their end.
        summaryText->SetLabelText(kNoImages);
        summaryText->Wrap(kSideBarTextWidth);
    } else {
        ShowShortened(summaryText, summary, wxELLIPSIZE_END);
    }
    sizer->Add(summaryText, 0, wxALIGN_CENTER | wxALL, 5);
    clickable.push_back(summaryText);
    if (selected) {
        HighlightTexts(clickable);
    }
    // A folder that is no volume of its own has nothing to eject.
    if (vek_is_volume_root(root)) {
        AddEjectButton(panel, sizer, root);
        OfferEjectMenu(clickable, root);
    }
    SetAndFit(panel, sizer);
    FinishEntry(panel, clickable, root, std::string());
    return panel;
}

void SideBar::AddEjectButton(wxPanel* panel, wxBoxSizer* sizer, const std::wstring& root) {
    auto* button = new wxButton(panel, wxID_ANY, kEjectLabel);
    button->SetToolTip(kEjectHelp);
    // The handler goes with the button when the sidebar is rebuilt.
    button->Bind(wxEVT_BUTTON, [this, root](wxCommandEvent&) { onEject_(root); });
    sizer->Add(button, 0, wxALIGN_CENTER | wxBOTTOM, 5);
}

void SideBar::OfferEjectMenu(const std::vector<wxWindow*>& clickable, const std::wstring& root) {
    for (wxWindow* window : clickable) {
        // Shown by the sidebar itself: a polling pass while the menu is open
        // may rebuild the entries, and the entry's window with them.
        window->Bind(wxEVT_CONTEXT_MENU, [this, root](wxContextMenuEvent&) {
            wxMenu menu;
            menu.Append(wxID_ANY, wxString(kEjectLabel) + "\tCtrl+E", kEjectHelp);
            if (w_.sideBar->GetPopupMenuSelectionFromUser(menu) != wxID_NONE) {
                onEject_(root);
            }
        });
    }
}

void SideBar::ShowShortened(wxStaticText* label, const wxString& text, wxEllipsizeMode mode) {
    wxString shown = wxControl::Ellipsize(text, wxClientDC(label), mode, kSideBarTextWidth);
    // A cut beside a dot of the text (".../korvid-demo.x") would show four
    // dots: the ellipsis takes the place of the text's own.
    if (shown != text) {
        while (shown.Replace("....", "...") > 0) {}
    }
    label->SetLabelText(shown);
    if (shown != text) {
        label->SetToolTip(text);
    }
}

wxPanel* SideBar::AddBoardEntry(const std::string& address, const std::string& selectedAddress) {
    const bool selected = address == selectedAddress;
    std::vector<wxWindow*> clickable;
    wxBoxSizer* sizer = nullptr;
    wxPanel* panel = StartEntry(selected, kBoardPic, clickable, sizer, std::wstring(), address);
    auto* addressText = NewLabel(panel, kSideBarEntryId, FromUtf8Lenient(address));
    if (selected) {
        addressText->SetFont(BoldFont());
    }
    sizer->Add(addressText, 0, wxALIGN_CENTER | wxALL, 5);
    clickable.push_back(addressText);
    if (selected) {
        HighlightTexts(clickable);
    }
    SetAndFit(panel, sizer);
    FinishEntry(panel, clickable, std::wstring(), address);
    return panel;
}

void SideBar::FinishEntry(wxPanel* panel, const std::vector<wxWindow*>& clickable, const std::wstring& root,
                          const std::string& address) {
    w_.sizer->Add(panel, 0, wxEXPAND | wxALL, 5);
    auto* line = new wxStaticLine(w_.sideBar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    w_.sizer->Add(line, 0, wxEXPAND | wxALL, 5);
    // A click anywhere on the entry selects it: the picture and the texts
    // get bindings of their own, each owning its copy of the data.
    for (wxWindow* window : clickable) {
        window->Bind(wxEVT_LEFT_DOWN, entryClick_, wxID_ANY, wxID_ANY, new SidebarEventData(root, address));
    }
    sideBarPanels_.push_back(panel);
}
