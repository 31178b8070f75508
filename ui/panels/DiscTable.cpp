#include "ui/panels/DiscTable.h"

#include <wx/dcclient.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <memory>

#include "policy/IPolicy.h"
#include "policy/PolicyFactory.h"
#include "ui/panels/NameShortener.h"
#include "ui/ui_widgets.h"
#include "worker/IManager.h"

namespace {

const char kStartupDiscHelp[] = "When Korvid starts, it will automatically load this disc.";
const char kInstantSeekingHelp[] =
    "If 'Instant seeking' is enabled, Korvid will usually perform faster than the original laserdisc player."
    "\n\nIf in doubt, leave this option unchecked.";
const char kFileNameHelp[] = "This is the name of the file as it appears on disk.";
const char kDiscNameHelp[] = "This is a commonly used name of the laserdisc.";
const char kNoImages[] = "No disc images on this drive";
// Rows created before the panel has a size of its own to fill.
constexpr size_t kRowsBeforeLayout = 10;
// Rows one turn of the mouse wheel moves.
constexpr int kRowsPerWheelStep = 3;
// The longest a pass spends making rows, which is most of what a table
// costs (a row is a few toolkit windows): a tall table is made over several
// passes, with the window answering in between.
constexpr std::chrono::milliseconds kRowSlice{8};

// Everything the scroll bar does moves the rows. Read when called: the
// toolkit's event types are set when its library starts.
std::array<wxEventTypeTag<wxScrollEvent>, 8> ScrollEventTypes() {
    return {wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
            wxEVT_SCROLL_PAGEUP,  wxEVT_SCROLL_PAGEDOWN,   wxEVT_SCROLL_TOP,    wxEVT_SCROLL_BOTTOM};
}

}  // namespace

DiscTable::DiscTable(const Widgets& widgets, IManager* manager, std::function<void(wxCommandEvent&)> radioChanged,
                     std::function<void(wxCommandEvent&)> checkboxChanged)
    : w_(widgets),
      manager_(manager),
      rowTimer_(widgets.panel),
      cells_(widgets.grid, DiscTableCells::Handlers{std::move(radioChanged), std::move(checkboxChanged),
                                                    [this](wxMouseEvent& event) { OnTableWheel(event); }}) {
    w_.panel->Bind(wxEVT_TIMER, rowTimerFired_, rowTimer_.GetId());
}

DiscTable::~DiscTable() {
    rowTimer_.Stop();
    w_.panel->Unbind(wxEVT_TIMER, rowTimerFired_, rowTimer_.GetId());
    if (!tableScroll_) {
        return;
    }
    for (const auto& type : ScrollEventTypes()) {
        tableScroll_->Unbind(type, tableScrolled_);
    }
    w_.panel->Unbind(wxEVT_MOUSEWHEEL, tableWheel_);
    w_.panel->Unbind(wxEVT_SIZE, discPanelSized_);
}

void DiscTable::ShowSelectedDrive(bool showAdvanced) {
    const std::wstring selectedRoot = manager_->GetSelectedDrivePath();
    const bool driveSelected = !selectedRoot.empty();
    w_.panel->Show(driveSelected);
    if (!driveSelected) {
        w_.column->Layout();
        return;
    }

    static const std::list<DiscInfo> kNoImages;
    static const std::string kNoText;
    std::shared_ptr<IPolicy> policy;
    const DriveInfoMap drives = manager_->GetDriveInfo();
    const auto found = drives.find(selectedRoot);
    const std::list<DiscInfo>& discs = found != drives.end() ? found->second.discImages : kNoImages;
    const std::string& savedPolicyText = found != drives.end() ? found->second.savedPolicyText : kNoText;
    if (found != drives.end()) {
        policy = found->second.policy;
    }

    // Only the policy changed (a click, a save): the rows on screen already
    // show the right images and take the new choice in place.
    const bool sameTable = tableScroll_ && tableBuilt_ && tableRoot_ == selectedRoot &&
                           tableAdvanced_ == showAdvanced && ShowsImages(discs);
    tablePolicy_ = policy;
    if (sameTable) {
        FillTableRows();
        ShowSaveState(savedPolicyText);
        discTableStale_ = false;
        return;
    }

    std::vector<TableImage> images;
    images.reserve(discs.size());
    for (const DiscInfo& disc : discs) {
        images.push_back(TableImage{disc.fileName, disc.discName});
    }
    if (tableRoot_ != selectedRoot) {
        tableFirst_ = 0;
    }
    tableRoot_ = selectedRoot;
    tableAdvanced_ = showAdvanced;
    tableImages_ = std::move(images);
    tableBuilt_ = true;
    sortedFileNames_.clear();
    for (const TableImage& image : tableImages_) {
        sortedFileNames_.push_back(image.fileName);
    }
    std::sort(sortedFileNames_.begin(), sortedFileNames_.end());

    // Frozen rather than hidden while rebuilding: the panel keeps the size
    // that tells how many rows fit.
    w_.panel->Freeze();
    PrepareTableScrollBar();
    RebuildColumns(showAdvanced);
    w_.column->Layout();
    AddVisibleRows(showAdvanced);
    ShowSaveState(savedPolicyText);

    ScrollingLayout(w_.panel);
    w_.column->Layout();
    w_.panel->Thaw();
    discTableStale_ = false;
}

// An empty grid with the columns of the table and its title row.
void DiscTable::RebuildColumns(bool showAdvanced) {
    cells_.DisconnectListCtrlEvents();
    tableRows_.clear();
    w_.grid->Clear(true);
    for (int column = 0; column < w_.grid->GetCols(); ++column) {
        if (w_.grid->IsColGrowable(column)) {
            w_.grid->RemoveGrowableCol(column);
        }
    }
    const int columns = showAdvanced ? 5 : 4;
    w_.grid->SetCols(columns);
    w_.grid->AddGrowableCol(columns - 1, 0);

    cells_.AddToFlexSizerHelperForTitle(w_.panel, "File name", wxEmptyString);
    cells_.AddToFlexSizerHelperForTitle(w_.panel, "Disc name", wxEmptyString);
    cells_.AddToFlexSizerHelperForTitle(w_.panel, "Load when Korvid starts", kStartupDiscHelp);
    if (showAdvanced) {
        cells_.AddToFlexSizerHelperForTitle(w_.panel, "Instant seeking", kInstantSeekingHelp);
    }
    // The growing column has no title of its own: its cell carries the
    // title strip on to the table's right edge, and the note on missing
    // disc names when there is one.
    cells_.AddFiller(w_.panel, wxBORDER_SIMPLE, false);
    auto* filler = w_.grid->GetItem(w_.grid->GetItemCount() - 1)->GetWindow();
    auto* noteSizer = new wxBoxSizer(wxHORIZONTAL);
    namesNote_ = NewLabel(filler, wxID_ANY, namesNoteText_);
    noteSizer->Add(namesNote_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetAndFit(filler, noteSizer);
    filler->SetMinSize(wxSize(0, -1));
}

void DiscTable::ShowNamesNote(const wxString& note) {
    if (note == namesNoteText_) {
        return;
    }
    namesNoteText_ = note;
    if (namesNote_) {
        namesNote_->SetLabelText(note);
        namesNote_->GetParent()->Layout();
    }
}

void DiscTable::AddVisibleRows(bool showAdvanced) {
    if (tableImages_.empty()) {
        // Said in words rather than by empty columns.
        cells_.AddToFlexSizerHelperForText(w_.panel, kNoImages, wxEmptyString);
        for (int column = 1; column < w_.grid->GetCols(); ++column) {
            cells_.AddFiller(w_.panel, wxBORDER_NONE, true);
        }
        UpdateTableScrollBar();
        return;
    }
    const Deadline deadline = SliceDeadline();
    // One row first, to learn how much room a row takes.
    AddTableRow(showAdvanced);
    const size_t wanted = std::min(tableImages_.size(), TableRowCapacity());
    AddRowsUntil(wanted, deadline);
    tableFirst_ = std::min(tableFirst_, tableImages_.size() - wanted);
    UpdateTableScrollBar();
    FillTableRows();
    MakeRemainingRowsLater(wanted);
}

DiscTable::Deadline DiscTable::SliceDeadline() const {
    // A window not yet on screen answers no one: it is drawn with its rows.
    wxWindow* window = wxGetTopLevelParent(w_.panel);
    if (window && !window->IsShown()) {
        return Deadline::max();
    }
    return std::chrono::steady_clock::now() + kRowSlice;
}

void DiscTable::AddRowsUntil(size_t wanted, Deadline deadline) {
    while (tableRows_.size() < wanted && std::chrono::steady_clock::now() < deadline) {
        AddTableRow(tableAdvanced_);
    }
}

void DiscTable::MakeRemainingRowsLater(size_t wanted) {
    if (tableRows_.size() >= wanted || moreRowsPending_) {
        return;
    }
    // A timer rather than CallAfter: calls queued from a queued call all run
    // in one idle pass, which held the window for the whole table.
    moreRowsPending_ = true;
    rowTimer_.StartOnce(1);
}

void DiscTable::OnRowTimer(wxTimerEvent&) {
    moreRowsPending_ = false;
    FitRowsToSize();
}

void DiscTable::AddTableRow(bool showAdvanced) {
    TableRowControls row;
    row.fileName = cells_.AddToFlexSizerHelperForText(w_.panel, wxEmptyString, kFileNameHelp);
    row.discName = cells_.AddToFlexSizerHelperForText(w_.panel, wxEmptyString, kDiscNameHelp);
    row.startupData = new EventData(EventData::kStartupDisc, std::wstring());
    row.startup = cells_.AddToFlexSizerHelperForRadioButton(w_.panel, false, row.startupData, kStartupDiscHelp);
    if (showAdvanced) {
        row.seekingData = new EventData(EventData::kInstantSeeking, std::wstring());
        row.seeking =
            cells_.AddToFlexSizerHelperForCheckbox(w_.panel, false, false, row.seekingData, "Not supported yet");
    }
    cells_.AddFiller(w_.panel, wxTAB_TRAVERSAL | wxBORDER_NONE, true);
    if (tableRowHeight_ <= 0) {
        int height = 0;
        for (wxWindow* cell : {row.fileName->GetParent(), row.discName->GetParent(), row.startup->GetParent()}) {
            height = std::max(height, cell->GetBestSize().y);
        }
        if (row.seeking) {
            height = std::max(height, row.seeking->GetParent()->GetBestSize().y);
        }
        tableRowHeight_ = height;
    }
    tableRows_.push_back(row);
}

void DiscTable::RemoveLastTableRow() {
    const TableRowControls row = tableRows_.back();
    tableRows_.pop_back();
    cells_.RemoveLastRow(row.startup, row.seeking);
}

// How many rows fit between the titles and the buttons at the panel's
// present size; at least one, so that a tiny window still shows a row.
size_t DiscTable::TableRowCapacity() {
    const int panelHeight = w_.panel->GetClientSize().y;
    if (tableRowHeight_ <= 0 || panelHeight <= 0) {
        return kRowsBeforeLayout;
    }
    int titleHeight = 0;
    const int columns = w_.grid->GetCols();
    for (int column = 0; column < columns && column < int(w_.grid->GetItemCount()); ++column) {
        if (wxWindow* cell = w_.grid->GetItem(size_t(column))->GetWindow()) {
            titleHeight = std::max(titleHeight, cell->GetBestSize().y);
        }
    }
    wxSizer* buttons = w_.saveChanges->GetContainingSizer();
    const int buttonsHeight = buttons ? buttons->GetMinSize().y : 0;
    const int room = panelHeight - titleHeight - buttonsHeight;
    return size_t(std::max(1, room / tableRowHeight_));
}

// Shows the images from tableFirst_ on in the rows there are, with the
// start-up disc of the policy as it is now.
void DiscTable::FillTableRows() {
    const std::wstring startupDisc = tablePolicy_ ? tablePolicy_->GetDefaultImageName() : std::wstring();
    const int nameWidth = TableNameWidth();
    // One drawing context for every name: the labels share their font, and
    // making a context per label was most of the cost of a scroll.
    std::unique_ptr<wxClientDC> measure;
    for (size_t i = 0; i < tableRows_.size(); ++i) {
        TableRowControls& row = tableRows_[i];
        const size_t index = tableFirst_ + i;
        if (index >= tableImages_.size()) {
            continue;
        }
        const TableImage& image = tableImages_[index];
        if (row.image != index || row.nameWidth != nameWidth) {
            if (!measure) {
                measure = std::make_unique<wxClientDC>(row.fileName);
            }
            ShowShortened(*measure, row.fileName, wxString(image.fileName), kFileNameHelp, nameWidth,
                          NameShortener::DistinctLength(sortedFileNames_, image.fileName));
            ShowShortened(*measure, row.discName, FromUtf8Lenient(image.discName), kDiscNameHelp, nameWidth, 0);
            row.startupData->fileName = image.fileName;
            if (row.seekingData) {
                row.seekingData->fileName = image.fileName;
            }
            row.image = index;
            row.nameWidth = nameWidth;
        }
        SetStartupValue(row.startup, image.fileName == startupDisc);
    }
    KeepNameColumnsWide();
    w_.panel->Layout();
}

// The name columns take the width of the widest name shown so far and keep
// it, so that scrolling does not make the columns jump about; their titles
// hold the width.
void DiscTable::KeepNameColumnsWide() {
    if (w_.grid->GetItemCount() < 2) {
        return;
    }
    for (size_t column = 0; column < 2; ++column) {
        wxWindow* title = w_.grid->GetItem(column)->GetWindow();
        if (!title) {
            continue;
        }
        int widest = title->GetMinSize().x;
        for (const TableRowControls& row : tableRows_) {
            wxStaticText* label = column == 0 ? row.fileName : row.discName;
            widest = std::max(widest, label->GetParent()->GetBestSize().x);
        }
        if (widest != title->GetMinSize().x) {
            title->SetMinSize(wxSize(widest, -1));
        }
    }
}

void DiscTable::ShowSaveState(const std::string& savedPolicyText) {
    w_.saveChanges->Enable(tablePolicy_ && DiffersFromSaved(tablePolicy_, savedPolicyText));
}

// The policy changes only through this table's edits, so the answer is kept
// until an edit, another policy or another saved text: writing a large
// drive's policy as text on every pass held the window for a tenth of a
// second.
bool DiscTable::DiffersFromSaved(const std::shared_ptr<IPolicy>& policy, const std::string& savedPolicyText) {
    SaveState& state = saveState_;
    if (state.policy != policy || state.edits != policyEdits_ || state.savedText != savedPolicyText) {
        // Kept only once the policy could be written: one that cannot says
        // so on every pass.
        const bool differs = policy->SerializeToJson() != savedPolicyText;
        state.policy = policy;
        state.edits = policyEdits_;
        state.savedText = savedPolicyText;
        state.differs = differs;
    }
    return state.differs;
}

bool DiscTable::ShowsImages(const std::list<DiscInfo>& discs) const {
    if (discs.size() != tableImages_.size()) {
        return false;
    }
    auto shown = tableImages_.begin();
    for (const DiscInfo& disc : discs) {
        if (shown->fileName != disc.fileName || shown->discName != disc.discName) {
            return false;
        }
        ++shown;
    }
    return true;
}

// The widest a file or disc name may be before it is shortened: the two name
// columns share what the other columns leave of the panel.
int DiscTable::TableNameWidth() {
    const int panelWidth = w_.panel->GetClientSize().x;
    const int others = tableAdvanced_ ? 400 : 240;
    return std::max(120, (panelWidth - others) / 2 - 10);
}

// A name too wide for its column shows shortened in the middle, so that both
// its start and its end (a file's extension, a disc's number) stay visible,
// and the first keep characters, which tell it apart from the names beside
// it, whole; the whole name is then the first thing its tooltip says.
void DiscTable::ShowShortened(const wxDC& measure, wxStaticText* label, const wxString& text, const wxString& help,
                              int width, size_t keep) {
    const wxString shown = NameShortener::Shorten(
        text, keep, [&](const wxString& candidate) { return measure.GetTextExtent(candidate).x; }, width);
    label->SetLabelText(shown);
    label->SetToolTip(shown == text ? help : text + "\n\n" + help);
}

void DiscTable::SetStartupValue(wxRadioButton* radio, bool on) {
    if (radio->GetValue() == on) {
        return;
    }
    if (on) {
        radio->SetValue(true);
        return;
    }
    // The hidden partner of the cell takes the "on" state (see
    // DiscTableCells' radio cell).
    for (wxWindow* child : radio->GetParent()->GetChildren()) {
        auto* partner = dynamic_cast<wxRadioButton*>(child);
        if (partner && partner != radio) {
            partner->SetValue(true);
        }
    }
}

void DiscTable::PrepareTableScrollBar() {
    if (tableScroll_) {
        return;
    }
    // The scroll bar stands beside the table, in a row of its own that takes
    // the table's place in the panel.
    tableScroll_ = new wxScrollBar(w_.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    tableScroll_->Hide();
    wxSizer* panelSizer = w_.panel->GetSizer();
    auto* tableRow = new wxBoxSizer(wxHORIZONTAL);
    panelSizer->Detach(w_.grid);
    tableRow->Add(w_.grid, 1, wxEXPAND, 0);
    tableRow->Add(tableScroll_, 0, wxEXPAND, 0);
    panelSizer->Insert(0, tableRow, 0, wxEXPAND, 0);
    for (const auto& type : ScrollEventTypes()) {
        tableScroll_->Bind(type, tableScrolled_);
    }
    w_.panel->Bind(wxEVT_MOUSEWHEEL, tableWheel_);
    w_.panel->Bind(wxEVT_SIZE, discPanelSized_);
}

void DiscTable::UpdateTableScrollBar() {
    const size_t rows = tableRows_.size();
    const bool needed = tableImages_.size() > rows && rows > 0;
    if (needed) {
        tableScroll_->SetScrollbar(int(tableFirst_), int(rows), int(tableImages_.size()), int(rows));
    }
    if (tableScroll_->IsShown() != needed) {
        tableScroll_->Show(needed);
    }
}

void DiscTable::ScrollTo(size_t first) {
    if (tableRows_.empty()) {
        return;
    }
    first = std::min(first, tableImages_.size() - tableRows_.size());
    if (first == tableFirst_) {
        return;
    }
    tableFirst_ = first;
    UpdateTableScrollBar();
    FillTableRows();
}

void DiscTable::OnTableScrolled(wxScrollEvent& event) { ScrollTo(size_t(std::max(0, event.GetPosition()))); }

void DiscTable::OnTableWheel(wxMouseEvent& event) {
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int steps = -event.GetWheelRotation() / delta * kRowsPerWheelStep;
    const long first = long(tableFirst_) + steps;
    ScrollTo(size_t(std::max(0L, first)));
}

// A new size may fit more rows or fewer, and wider or narrower names; the
// rows are adjusted once the size has settled, outside the layout.
void DiscTable::OnDiscPanelSize(wxSizeEvent& event) {
    event.Skip();
    if (tableResizePending_) {
        return;
    }
    tableResizePending_ = true;
    w_.panel->CallAfter([this] {
        tableResizePending_ = false;
        AdjustToSize();
    });
}

void DiscTable::AdjustToSize() {
    // Rows still being made: their next slice fits them to the size then.
    if (moreRowsPending_) {
        return;
    }
    FitRowsToSize();
}

void DiscTable::FitRowsToSize() {
    if (!tableBuilt_ || !w_.panel->IsShown() || tableImages_.empty()) {
        return;
    }
    const size_t wanted = std::min(tableImages_.size(), TableRowCapacity());
    const bool widthChanged = !tableRows_.empty() && tableRows_.front().nameWidth != TableNameWidth();
    if (wanted == tableRows_.size() && !widthChanged) {
        return;
    }
    w_.panel->Freeze();
    if (tableRows_.size() < wanted) {
        const Deadline deadline = SliceDeadline();
        // At least one row a slice, so that a slow machine still gets there.
        AddTableRow(tableAdvanced_);
        AddRowsUntil(wanted, deadline);
    }
    while (tableRows_.size() > wanted) {
        RemoveLastTableRow();
    }
    tableFirst_ = std::min(tableFirst_, tableImages_.size() - wanted);
    UpdateTableScrollBar();
    FillTableRows();
    ScrollingLayout(w_.panel);
    w_.panel->Thaw();
    MakeRemainingRowsLater(wanted);
}

// Empty when the drive went away under a click; the table follows soon.
std::shared_ptr<IPolicy> DiscTable::GetActivePolicy() {
    const DriveInfoMap drives = manager_->GetDriveInfo();
    const auto found = drives.find(manager_->GetSelectedDrivePath());
    return found == drives.end() ? nullptr : found->second.policy;
}

void DiscTable::ChooseStartupDisc(const std::wstring& fileName) {
    const std::shared_ptr<IPolicy> policy = GetActivePolicy();
    if (!policy) {
        return;
    }
    policy->SetDefaultImageName(fileName);
    ++policyEdits_;
    // The rows show the choice at once; the next pass redraws the rest.
    tablePolicy_ = policy;
    FillTableRows();
    discTableStale_ = true;
}

void DiscTable::ChangeEntry(const EventData& data, bool checked) {
    const std::shared_ptr<IPolicy> policy = GetActivePolicy();
    if (!policy) {
        return;
    }
    PolicyEntryMap entries = policy->GetAllEntries();
    PolicyEntry& entry = entries[data.fileName];
    if (data.kind == EventData::kInstantSeeking) {
        entry.instantSeeking = checked;
    }
    policy->SetAllEntries(entries);
    ++policyEdits_;
    discTableStale_ = true;
}

void DiscTable::SaveChanges() {
    manager_->SaveActivePolicy();
    discTableStale_ = true;
}

bool DiscTable::HasUnsavedChanges() {
    const DriveInfoMap drives = manager_->GetDriveInfo();
    const auto found = drives.find(manager_->GetSelectedDrivePath());
    // Asked before a close, an eject or leaving the drive, where nothing may
    // be lost to a stale answer: compared afresh, not from the pass's cache.
    return found != drives.end() && found->second.policy &&
           found->second.policy->SerializeToJson() != found->second.savedPolicyText;
}

// The policy object is shared with the worker's record, so it is changed in
// place rather than replaced.
void DiscTable::DiscardChanges() {
    const DriveInfoMap drives = manager_->GetDriveInfo();
    const auto found = drives.find(manager_->GetSelectedDrivePath());
    if (found == drives.end() || !found->second.policy) {
        return;
    }
    const std::shared_ptr<IPolicy> saved = PolicyFactory::GetInstance()->Deserialize(found->second.savedPolicyText);
    found->second.policy->SetDefaultImageName(saved->GetDefaultImageName());
    found->second.policy->SetAllEntries(saved->GetAllEntries());
    ++policyEdits_;
    discTableStale_ = true;
}
