#pragma once
// DiscTable: the table of the selected drive's disc images in the right-hand
// column, one row per image with its file name, its disc name and the radio
// button that chooses the disc the board loads at start; with advanced
// options, a column for instant seeking. An edit changes the drive's shared
// policy object in place, and "Save changes" is enabled while the policy
// differs from what is on the drive. The panel with its buttons is shown
// only while a drive is selected.
//
// The table creates windows only for the rows that fit between its titles
// and its buttons, whatever the number of images: every window costs on each
// tick of the toolkit's idle pass, and a drive of thousands of images would
// otherwise take minutes to build and seconds to close. A scroll bar beside
// the table moves those rows over the images; the titles and the buttons
// stay where they are. Each shown row looks as a full table's row would.
//
// Threading: user-interface thread only. IManager's accessors copy under the
// worker's lock; the policy object is shared with the worker thread, and
// the table calls it only through IPolicy.
// Errors: SaveChanges passes the facade's runtime error on; nothing else
// throws of its own.
// Ownership: the widgets belong to the frame, the facade to the application;
// both outlive the table. The table unbinds what it bound when it goes,
// before the frame destroys the controls.
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "contracts/DiscInfo.h"
#include "ui/panels/DiscTableCells.h"
#include "ui/panels/EventData.h"
#include "ui/panels/EventRelay.h"

class IManager;
class IPolicy;

class DiscTable {
public:
    struct Widgets {
        wxScrolled<wxPanel>* panel;
        wxFlexGridSizer* grid;
        wxButton* saveChanges;
        // The right-hand column, laid out again after every change.
        wxSizer* column;
    };

    // The two handlers are those of the rows' radio buttons and check boxes.
    DiscTable(const Widgets& widgets, IManager* manager, std::function<void(wxCommandEvent&)> radioChanged,
              std::function<void(wxCommandEvent&)> checkboxChanged);
    ~DiscTable();

    DiscTable(const DiscTable&) = delete;
    DiscTable& operator=(const DiscTable&) = delete;

    // Shows the selected drive's images; when only its policy changed, the
    // rows on screen take the new choice in place. Once the window is on
    // screen, a tall table gets its rows over several passes.
    void ShowSelectedDrive(bool showAdvanced);
    // After an edit or a change of columns: the next polling pass rebuilds.
    bool IsStale() const { return discTableStale_; }
    void MarkStale() { discTableStale_ = true; }

    // The edits of the user's clicks, on the selected drive's policy. A
    // click on a drive that went away is ignored; the table follows soon.
    void ChooseStartupDisc(const std::wstring& fileName);
    void ChangeEntry(const EventData& data, bool checked);
    // Writes the selected drive's policy through the facade.
    void SaveChanges();
    // Whether the selected drive's policy differs from what is on the drive.
    bool HasUnsavedChanges();
    // Puts the selected drive's policy back to what is on the drive.
    void DiscardChanges();

    // The note beside the titles, on names the table cannot show yet; empty
    // for none.
    void ShowNamesNote(const wxString& note);

    // Fits the rows to the panel's present size.
    void AdjustToSize();
    // The table shows the images from this one on, as many as fit; moving
    // it is what its scroll bar and the mouse wheel do.
    void ScrollTo(size_t first);
    size_t FirstRow() const { return tableFirst_; }
    size_t ImageCount() const { return tableImages_.size(); }

private:
    // One image of the table: what its row shows.
    struct TableImage {
        std::wstring fileName;
        std::string discName;
        bool operator==(const TableImage& other) const {
            return fileName == other.fileName && discName == other.discName;
        }
    };
    // The windows of one shown row and the binding data that names its image.
    struct TableRowControls {
        wxStaticText* fileName = nullptr;
        wxStaticText* discName = nullptr;
        wxRadioButton* startup = nullptr;
        wxCheckBox* seeking = nullptr;
        EventData* startupData = nullptr;
        EventData* seekingData = nullptr;
        // The image shown and the width its names were shortened to.
        size_t image = SIZE_MAX;
        int nameWidth = 0;
    };

    void RebuildColumns(bool showAdvanced);
    using Deadline = std::chrono::steady_clock::time_point;
    // The rows of the first page, as many as one slice allows.
    void AddVisibleRows(bool showAdvanced);
    Deadline SliceDeadline() const;
    void AddRowsUntil(size_t wanted, Deadline deadline);
    void MakeRemainingRowsLater(size_t wanted);
    void FitRowsToSize();
    void AddTableRow(bool showAdvanced);
    void RemoveLastTableRow();
    size_t TableRowCapacity();
    int TableNameWidth();
    void FillTableRows();
    void KeepNameColumnsWide();
    void ShowSaveState(const std::string& savedPolicyText);
    bool DiffersFromSaved(const std::shared_ptr<IPolicy>& policy, const std::string& savedPolicyText);
    bool ShowsImages(const std::list<DiscInfo>& discs) const;
    static void ShowShortened(const wxDC& measure, wxStaticText* label, const wxString& text, const wxString& help,
                              int width, size_t keep);
    static void SetStartupValue(wxRadioButton* radio, bool on);
    void PrepareTableScrollBar();
    void UpdateTableScrollBar();
    void OnTableScrolled(wxScrollEvent& event);
    void OnTableWheel(wxMouseEvent& event);
    void OnDiscPanelSize(wxSizeEvent& event);
    void OnRowTimer(wxTimerEvent& event);
    std::shared_ptr<IPolicy> GetActivePolicy();

    Widgets w_;
    IManager* manager_;
    bool discTableStale_ = false;
    // The drive the table was built for and its images, in scan order.
    std::wstring tableRoot_;
    bool tableAdvanced_ = false;
    bool tableBuilt_ = false;
    std::vector<TableImage> tableImages_;
    // Their file names in order, to find what tells each apart.
    std::vector<std::wstring> sortedFileNames_;
    std::shared_ptr<IPolicy> tablePolicy_;
    std::vector<TableRowControls> tableRows_;
    size_t tableFirst_ = 0;
    int tableRowHeight_ = 0;
    bool tableResizePending_ = false;
    bool moreRowsPending_ = false;
    // Edits this table made to a policy: with the policy and its saved
    // text, what decides whether "Save changes" is enabled.
    uint64_t policyEdits_ = 0;
    struct SaveState {
        // Held, so that no other policy can come to have its address.
        std::shared_ptr<IPolicy> policy;
        uint64_t edits = 0;
        std::string savedText;
        bool differs = false;
    };
    SaveState saveState_;
    wxScrollBar* tableScroll_ = nullptr;
    wxStaticText* namesNote_ = nullptr;
    wxString namesNoteText_;

    const EventRelay<wxScrollEvent> tableScrolled_{[this](wxScrollEvent& event) { OnTableScrolled(event); }};
    const EventRelay<wxMouseEvent> tableWheel_{[this](wxMouseEvent& event) { OnTableWheel(event); }};
    const EventRelay<wxSizeEvent> discPanelSized_{[this](wxSizeEvent& event) { OnDiscPanelSize(event); }};
    // Makes the rows a pass left for later, one slice a tick.
    wxTimer rowTimer_;
    const EventRelay<wxTimerEvent> rowTimerFired_{[this](wxTimerEvent& event) { OnRowTimer(event); }};
    // Declared last: its cells reach the relays above.
    DiscTableCells cells_;
};
