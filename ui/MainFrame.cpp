#include "ui/MainFrame.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/dcclient.h>
#include <wx/weakref.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/IConfig.h"
#include "policy/IPolicy.h"
#include "ui/ui_shell.h"
#include "ui/ui_window_icon.h"
#include "updater/IUpdateDrawer.h"
#include "updater/IUpdater.h"
#include "updater/IVersion.h"
#include "vek/files/VekFileIO.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/BoardLogTail.h"
#include "worker/IManager.h"
#include "worker/IWorker.h"

namespace {

const char kExpandedPic[] = "manager_pics/expanded.png";
const char kCollapsedPic[] = "manager_pics/collapsed.png";
const char kUsbPic[] = "manager_pics/usb.png";
const char kBoardPic[] = "manager_pics/korvid_pcb.png";
const char kQuestionPic[] = "manager_pics/question.png";

// Every control of a sidebar entry shares this id; clicks are told apart by
// the data bound with them.
constexpr wxWindowID kSideBarEntryId = 2;
// Room for text inside a sidebar entry of the sidebar's minimum width: a
// longer root or summary is shortened rather than cut off at both sides.
constexpr int kSideBarTextWidth = 170;

const char kNoDriveMessage[] = "No USB disk is inserted or worker thread is still gathering data";
const char kStartupDiscHelp[] = "When Korvid starts, it will automatically load this disc.";
const char kInstantSeekingHelp[] =
    "If 'Instant seeking' is enabled, Korvid will usually perform faster than the original laserdisc player."
    "\n\nIf in doubt, leave this option unchecked.";

wxColour SystemColour(wxSystemColour which) { return wxSystemSettings::GetColour(which); }

wxFont BoldFont()
{
    return wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

// Text from the drives and the boards is UTF-8 but not trusted to be valid:
// a board's log may arrive cut in the middle of a character. Bytes that do
// not form a character show as U+FFFD instead of losing the whole text.
wxString FromUtf8Lenient(const std::string& text)
{
    wxString valid = wxString::FromUTF8(text.data(), text.size());
    if (!valid.empty() || text.empty()) {
        return valid;
    }
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        const wxString one = wxString::FromUTF8(text.data() + i, length);
        if (one.empty()) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        out += one.ToStdWstring();
        i += length;
    }
    return wxString(out);
}

// A static text showing the text as it is: '&' is not a mnemonic here.
wxStaticText* NewLabel(wxWindow* parent, wxWindowID id, const wxString& text)
{
    auto* label = new wxStaticText(parent, id, wxControl::EscapeMnemonics(text));
    label->Wrap(-1);
    return label;
}

void SetAndFit(wxWindow* window, wxSizer* sizer)
{
    window->SetSizer(sizer);
    window->Layout();
    sizer->Fit(window);
}

// A scrolled panel sizes its scrolling area to its contents, then places them.
void ScrollingLayout(wxWindow* panel)
{
    panel->FitInside();
    panel->Layout();
}

std::wstring DiscFolderOf(const std::wstring& root)
{
    const bool endsWithSeparator = !root.empty() && (root.back() == L'/' || root.back() == L'\\');
    return root + (endsWithSeparator ? L"disc" : L"/disc");
}

std::string DriveSummary(const DriveInfo& drive)
{
    std::string summary;
    if (!drive.discImages.empty()) {
        summary = drive.discImages.front().discName;
        if (drive.discImages.size() > 1) {
            summary += "...";
        }
    }
    return summary.empty() ? "No disc images installed" : summary;
}

// Texts on the highlight colour take the colour the desktop pairs with it.
void HighlightTexts(const std::vector<wxWindow*>& windows)
{
    for (wxWindow* window : windows) {
        if (auto* text = dynamic_cast<wxStaticText*>(window)) {
            text->SetForegroundColour(SystemColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        }
    }
}

// The length of text without a character whose bytes are not all there
// yet: the board's text arrives in pieces cut anywhere.
size_t CompleteUtf8Length(const std::string& text)
{
    const size_t size = text.size();
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const size_t length = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// A picture that cannot be read is left out like a missing one, without the
// toolkit's error box.
wxBitmap LoadPicture(const wxString& path)
{
    wxLogNull quiet;
    wxBitmap bitmap;
    bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    return bitmap;
}

// The window keeps only the newest part of a board's log, and the box shows
// only the newest part of that: a board that streams for hours would
// otherwise fill memory, and the box takes seconds to lay out a few MiB of
// text (bench/BoardLogBench.cpp measures both). Both start at a line start;
// "Copy log" copies all that is kept. Each is cut once it has grown a quarter
// beyond its limit, not on every pass.
constexpr size_t kBoardLogKeptBytes = 4u << 20;
constexpr size_t kBoardLogShownBytes = 1u << 20;

size_t CountLineFeeds(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

MainFrame::MainFrame(IManager* manager, IUpdater* updater, IUpdateDrawer* drawer, IVersion* version,
                     IConfig* config, IWorker* worker, wxWindow* parent)
    : MainFrameBase(parent, wxID_ANY, "Korvid Manager", wxDefaultPosition, wxSize(1000, 450),
                    wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
      wxTimer(),
      config_(config),
      manager_(manager),
      updater_(updater),
      drawer_(drawer),
      worker_(worker),
      version_(version)
{
    lastRefresh_ = Now();
    SetKorvidWindowIcon(*this);
    // Every tick of the 1 ms timer ends in an idle pass, and by default the
    // toolkit sends an idle and an update-UI event to every window on each
    // one: with a table of many rows that walk was most of the idle cost.
    // Nothing here handles either event, so no window asks for them.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);

    const bool showAdvanced = config_->GetShowAdvanced();
    m_showAdvancedCheckBox->SetValue(showAdvanced);
    InitListCtrl(showAdvanced);
    // The window opens with the update areas drawn; should the updater fail
    // here, the first polling passes show the error and draw them again.
    try {
        RefreshUpdateDrawer();
    } catch (const std::exception& e) {
        LogError(e);
    }
    RefreshErrorDrawer();
    try {
        RefreshStatusBar();
    } catch (const std::exception& e) {
        LogError(e);
    }
    RefreshSideBar();
    // The board log panel of the layout is hidden until a board is chosen.
    RefreshDevice();
    // The table was built while the board log still shared its room.
    AdjustTableToSize();

    wxString title = "Korvid Manager " + wxString::FromUTF8(version_->GetString());
    if (config_->GetQuality() == QUALITY_DEV) {
        title += " [Using development/unstable builds!]";
    }
    SetTitle(title);

    Start(1, wxTIMER_CONTINUOUS);
}

MainFrame::~MainFrame()
{
    Stop();
    // The controls of the sidebar and the table are destroyed after this
    // part of the frame; none of their events may reach it any more.
    DisconnectSideBarEvents();
    DisconnectListCtrlEvents();
    if (tableScroll_) {
        m_discPanel->Unbind(wxEVT_SIZE, discPanelSized_);
    }
}

uint32_t MainFrame::Now() { return VekTimerUtil::RefreshTimer(); }

void MainFrame::OpenFolderInFileBrowser(const std::wstring& folder)
{
    // The opener may fail after this window is gone; then nobody is told.
    const wxWeakRef<wxWindow> window(static_cast<wxWindow*>(this));
    IWorker* worker = worker_;
    ui_open_folder(folder, [window, worker](const std::string& message) {
        if (window) {
            worker->LogError(message);
        }
    });
}

void MainFrame::LogError(const std::exception& e) { worker_->LogError(e.what()); }

// --- polling ---

void MainFrame::Notify()
{
    // An exception must not leave the toolkit's timer callback: it would end
    // the program. It is shown in the error drawer like any other error.
    try {
        // Downloads and installs advance on every tick; the polling below is
        // throttled on its own.
        if (updater_) {
            updater_->Think();
        }
        const uint32_t now = Now();
        if (VekTimerUtil::ElapsedBetween(lastRefresh_, now) < kPollIntervalMs) {
            return;
        }
        lastRefresh_ = now;
        PollingPass();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

bool MainFrame::SendIdleEvents(wxIdleEvent& event)
{
    const uint32_t now = VekTimerUtil::RefreshTimer();
    if (!idleWalked_ || VekTimerUtil::ElapsedBetween(lastIdleWalk_, now) >= kIdleWalkMs) {
        idleWalked_ = true;
        lastIdleWalk_ = now;
        return MainFrameBase::SendIdleEvents(event);
    }
    OnInternalIdle();
    // Asking for more here would spin: the next tick comes soon enough.
    return false;
}

void MainFrame::PollingPass()
{
    DrawerValues drawer;
    WithUpdaterErrorsLogged([&] {
        drawer = ReadDrawer();
        ApplyUpdateDrawer(drawer);
    });
    const uint32_t driveChecksum = manager_->GetDriveInfoChecksum();
    const uint32_t boardChecksum = manager_->GetKorvidIpInfoChecksum();
    ApplyErrors();
    ApplySelection(driveChecksum ^ boardChecksum);
    if (discTableStale_) {
        InitListCtrl(config_->GetShowAdvanced());
    }
    WithUpdaterErrorsLogged([&] {
        RefreshStatusBar();
        if (drawer.installing) {
            UpdateInstallGauge();
        }
    });
    if (!manager_->GetSelectedIp().empty()) {
        UpdateDeviceLog();
    }
    ApplyMenuState();
    // Closing hands the extracted update to the relaunch program at exit;
    // the user is not asked.
    WithUpdaterErrorsLogged([&] {
        if (drawer_ && drawer_->IsRestartNeeded()) {
            Close(true);
        }
    });
}

// An updater that fails (a damaged launcher manifest in the cache folder, say)
// costs only the update areas: the drives, the boards and the errors are
// still drawn in the same pass.
template <typename Step>
void MainFrame::WithUpdaterErrorsLogged(Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

MainFrame::DrawerValues MainFrame::ReadDrawer()
{
    DrawerValues values;
    if (!drawer_) {
        return values;
    }
    values.visible = drawer_->IsVisible();
    values.installing = drawer_->IsInstallActive();
    values.expanded = drawer_->IsExpanded();
    values.buttonEnabled = drawer_->IsUpdateButtonEnabled();
    values.text = drawer_->GetText();
    return values;
}

// Redraws only when something the drawer shows has changed. The install
// row is compared too: it may come or go while the text and the button stay
// as they were (expanded, the description does not name the status).
void MainFrame::ApplyUpdateDrawer(const DrawerValues& drawer)
{
    const bool changed = drawer.text != drawnDrawerText_ || drawer.visible != drawnDrawerVisible_ ||
                         drawer.expanded != drawnDrawerExpanded_ ||
                         drawer.buttonEnabled != drawnUpdateButtonEnabled_ ||
                         drawer.installing != drawnInstallActive_;
    drawnDrawerText_ = drawer.text;
    drawnDrawerVisible_ = drawer.visible;
    drawnDrawerExpanded_ = drawer.expanded;
    drawnUpdateButtonEnabled_ = drawer.buttonEnabled;
    drawnInstallActive_ = drawer.installing;
    if (changed) {
        RefreshUpdateDrawer();
    }
}

void MainFrame::ApplyErrors()
{
    std::list<std::string> arrived = worker_->GetErrorLog();
    if (!arrived.empty()) {
        errors_.splice(errors_.end(), arrived);
        RefreshErrorDrawer();
    } else if (!errors_.empty() != drawnErrorsPresent_ || errorsExpanded_ != drawnErrorsExpanded_) {
        RefreshErrorDrawer();
    }
    // What is on screen now, so that "Clear" right after new errors arrived
    // still hides the drawer on the next pass.
    drawnErrorsPresent_ = !errors_.empty();
    drawnErrorsExpanded_ = errorsExpanded_;
}

void MainFrame::ApplySelection(uint32_t selectionChecksum)
{
    if (selectionChecksum == drawnSelectionChecksum_) {
        return;
    }
    RefreshSideBar();
    InitListCtrl(config_->GetShowAdvanced());
    RefreshDevice();
    // Hiding the board log may have made room for more rows.
    AdjustTableToSize();
    drawnSelectionChecksum_ = selectionChecksum;
}

void MainFrame::ApplyMenuState()
{
    const bool enabled = !manager_->GetSelectedDrivePath().empty();
    if (enabled != openMenuEnabled_) {
        m_menubar->Enable(kMenuOpenDiscFolder, enabled);
        openMenuEnabled_ = enabled;
    }
}

// --- error drawer ---

void MainFrame::RefreshErrorDrawer()
{
    m_errorDrawer->Show(!errors_.empty());
    SetImageConditional(m_errorExpandBitmap, errorsExpanded_ ? kExpandedPic : kCollapsedPic);
    m_errorTitle->SetLabelText(
        wxString::Format("%zu errors have occurred since they were last cleared", errors_.size()));
    if (errorsExpanded_) {
        wxString text;
        for (const std::string& error : errors_) {
            text += FromUtf8Lenient(error) + "\n";
        }
        m_errorText->ChangeValue(text);
    }
    m_errorText->Show(errorsExpanded_);
    m_errorDrawer->InvalidateBestSize();
    m_errorDrawer->Layout();
    m_rightSizer->Layout();
}

void MainFrame::OnErrorExpand(wxMouseEvent&) { errorsExpanded_ = !errorsExpanded_; }

void MainFrame::OnClearErrors(wxCommandEvent&) { errors_.clear(); }

// --- update drawer and status line ---

void MainFrame::RefreshUpdateDrawer()
{
    if (!drawer_) {
        m_updateDrawer->Hide();
        m_installPanel->Hide();
        m_rightSizer->Layout();
        return;
    }
    m_updateDrawer->Show(drawer_->IsVisible());
    SetImageConditional(m_updateExpandBitmap, drawer_->IsExpanded() ? kExpandedPic : kCollapsedPic);
    m_updateText->SetLabelText(FromUtf8Lenient(drawer_->GetText()));
    m_updateAllButton->Enable(drawer_->IsUpdateButtonEnabled());
    const bool installing = drawer_->IsInstallActive();
    m_installPanel->Show(installing);
    if (installing) {
        UpdateInstallGauge();
    }
    m_updateDrawer->InvalidateBestSize();
    m_updateDrawer->Layout();
    m_rightSizer->Layout();
}

// Whole percents, cut off rather than rounded, so that the gauge shows 100
// only for a finished download.
void MainFrame::UpdateInstallGauge()
{
    if (!drawer_) {
        return;
    }
    const double progress = drawer_->GetInstallProgress();
    int percent = 0;
    if (progress >= 1) {
        percent = 100;
    } else if (progress > 0) {
        percent = static_cast<int>(progress * 100);
    }
    if (m_installGauge->GetValue() != percent) {
        m_installGauge->SetValue(percent);
    }
}

// One word on how the launcher archive stands, and with it whether the
// manager is ready to work with drives.
void MainFrame::RefreshStatusBar()
{
    if (!updater_) {
        if (m_statusPanel->IsShown()) {
            m_statusPanel->Hide();
            m_frameSizer->Layout();
        }
        return;
    }
    const char* text = "Something went horribly wrong";
    switch (updater_->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER)) {
    case UPDATE_STATUS_CHECKING:
        text = "Checking";
        break;
    case UPDATE_STATUS_UNAVAILABLE:
    case UPDATE_STATUS_INSTALLED:
        if (!worker_->DiscAndPlayerIDsSuccessfullyLoaded()) {
            text = "Downloading";
        } else if (!worker_->EnumerateKorvidDriveInfo().empty()) {
            text = "Ready";
        } else {
            text = "Discovering";
        }
        break;
    case UPDATE_STATUS_AVAILABLE:
    case UPDATE_STATUS_DOWNLOADING:
        text = "Working";
        break;
    default:
        break;
    }
    const wxString label(text);
    if (m_statusPanel->IsShown() && m_statusText->GetLabelText() == label) {
        return;
    }
    m_statusText->SetLabelText(label);
    m_statusPanel->Show();
    m_statusPanel->Layout();
    m_frameSizer->Layout();
}

void MainFrame::OnExpandLeftClick(wxMouseEvent&)
{
    try {
        if (drawer_) {
            drawer_->OnExpandClicked();
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// The button goes grey at once; the next pass enables it again when the
// model says so, also when the press found nothing to start.
void MainFrame::OnUpdateClicked(wxMouseEvent&)
{
    if (!m_updateAllButton->IsEnabled()) {
        return;
    }
    m_updateAllButton->Disable();
    drawnUpdateButtonEnabled_ = false;
    try {
        if (drawer_) {
            drawer_->OnUpdateButtonClicked();
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void MainFrame::OnInstallCanceled(wxMouseEvent&)
{
    try {
        if (drawer_) {
            drawer_->OnInstallCanceled();
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// --- pictures ---

bool MainFrame::SetImageConditional(wxStaticBitmap* bitmap, const wxString& path)
{
    if (!VekFileIO::FileExists(path.ToStdWstring())) {
        return false;
    }
    const wxBitmap picture = LoadPicture(path);
    if (!picture.IsOk()) {
        return false;
    }
    bitmap->SetBitmap(picture);
    return true;
}

wxStaticBitmap* MainFrame::LoadImageConditional(wxWindow* parent, wxWindowID id, const wxString& path)
{
    if (!VekFileIO::FileExists(path.ToStdWstring())) {
        return nullptr;
    }
    const wxBitmap picture = LoadPicture(path);
    if (!picture.IsOk()) {
        return nullptr;
    }
    return new wxStaticBitmap(parent, id, picture, wxDefaultPosition, wxDefaultSize, 0);
}

// --- plain handlers ---

void MainFrame::MainFrameBaseOnClose(wxCloseEvent& event)
{
    // No polling pass may run on a window that is on its way out.
    Stop();
    event.Skip();
}

void MainFrame::OnMenuOpen(wxCommandEvent& event) { OnOpenDiscFolder(event); }

void MainFrame::OnOpenDiscFolder(wxCommandEvent&)
{
    try {
        const std::wstring root = manager_->GetSelectedDrivePath();
        // Without a drive there is no disc folder; "/disc" would name some
        // other folder of this computer.
        if (root.empty()) {
            throw std::runtime_error(kNoDriveMessage);
        }
        OpenFolderInFileBrowser(DiscFolderOf(root));
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void MainFrame::OnCheckedShowAdvanced(wxCommandEvent& event)
{
    config_->SetShowAdvanced(event.IsChecked());
    discTableStale_ = true;
}

// --- sidebar ---

void MainFrame::DisconnectSideBarEvents()
{
    for (wxWindow* panel : sideBarPanels_) {
        panel->Unbind(wxEVT_LEFT_DOWN, sideBarClick_);
    }
    sideBarPanels_.clear();
}

void MainFrame::RefreshSideBar()
{
    DisconnectSideBarEvents();
    m_sideBarSizer->Clear(true);
    // The placeholders of the layout went with the first rebuild.
    m_sideBarHeader = nullptr;
    m_sideBarHeaderBitmap = nullptr;
    m_sideBarHeaderText = nullptr;
    m_sideBarLine = nullptr;
    m_sideBarEntries = nullptr;

    const std::wstring selectedRoot = manager_->GetSelectedDrivePath();
    const std::string selectedAddress = manager_->GetSelectedIp();
    if (!boardLog_.empty() && selectedAddress != boardLogAddress_ && !boardLogHandedOver_) {
        // The log of a board that is no longer shown would otherwise be lost
        // to the user; it goes to the clipboard once.
        CopyBoardLogToClipboard();
        boardLogHandedOver_ = true;
    }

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
        const char* hint = worker_->DiscAndPlayerIDsSuccessfullyLoaded()
                               ? "I am scanning for Korvid drives now.  You may insert a Korvid USB drive at any time."
                               : "I am trying to download required data from the internet now.";
        auto* text = NewLabel(m_sideBar, wxID_ANY, hint);
        text->Wrap(100);
        m_sideBarSizer->Add(text, 0, wxALIGN_CENTER | wxALL, 5);
    }
    ScrollingLayout(m_sideBar);
    // A drive or board added above the selected one must not push it out
    // of sight.
    if (selectedEntry) {
        ScrollSideBarTo(selectedEntry);
    }
}

void MainFrame::ScrollSideBarTo(wxWindow* entry)
{
    int unitX = 0;
    int unitY = 0;
    m_sideBar->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY <= 0) {
        return;
    }
    const int viewHeight = m_sideBar->GetClientSize().y;
    const int top = m_sideBar->CalcUnscrolledPosition(entry->GetPosition()).y;
    const int bottom = top + entry->GetSize().y;
    const int viewTop = m_sideBar->GetViewStart().y * unitY;
    if (top < viewTop) {
        m_sideBar->Scroll(-1, top / unitY);
    } else if (bottom > viewTop + viewHeight) {
        m_sideBar->Scroll(-1, (bottom - viewHeight + unitY - 1) / unitY);
    }
}

// The panel of one entry with its picture on top; everything added to
// `clickable` selects the entry when clicked.
wxPanel* MainFrame::StartSideBarEntry(bool selected, const wxString& picturePath, std::vector<wxWindow*>& clickable,
                                      wxBoxSizer*& sizer)
{
    auto* panel = new wxPanel(m_sideBar, kSideBarEntryId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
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

wxPanel* MainFrame::AddDriveEntry(const std::wstring& root, const std::wstring& selectedRoot, const std::string& summary)
{
    const bool selected = root == selectedRoot;
    std::vector<wxWindow*> clickable;
    wxBoxSizer* sizer = nullptr;
    wxPanel* panel = StartSideBarEntry(selected, kUsbPic, clickable, sizer);
    // A long root keeps its end, the folder that names the drive; a long
    // summary keeps both ends, so that the "..." of more images stays. The
    // whole text is the tooltip of what had to be shortened.
    auto* rootText = NewLabel(panel, kSideBarEntryId, wxString());
    ShowInSideBar(rootText, wxString(root), wxELLIPSIZE_START);
    sizer->Add(rootText, 0, wxALIGN_CENTER, 0);
    clickable.push_back(rootText);
    auto* summaryText = new wxStaticText(panel, kSideBarEntryId, wxString(), wxDefaultPosition, wxDefaultSize,
                                         wxALIGN_CENTRE_HORIZONTAL);
    if (selected) {
        summaryText->SetFont(BoldFont());
    }
    ShowInSideBar(summaryText, FromUtf8Lenient(summary), wxELLIPSIZE_MIDDLE);
    sizer->Add(summaryText, 0, wxALIGN_CENTER | wxALL, 5);
    clickable.push_back(summaryText);
    if (selected) {
        HighlightTexts(clickable);
    }
    SetAndFit(panel, sizer);
    FinishSideBarEntry(panel, clickable, root, std::string());
    return panel;
}

void MainFrame::ShowInSideBar(wxStaticText* label, const wxString& text, wxEllipsizeMode mode)
{
    const wxString shown = wxControl::Ellipsize(text, wxClientDC(label), mode, kSideBarTextWidth);
    label->SetLabelText(shown);
    if (shown != text) {
        label->SetToolTip(text);
    }
}

wxPanel* MainFrame::AddBoardEntry(const std::string& address, const std::string& selectedAddress)
{
    const bool selected = address == selectedAddress;
    std::vector<wxWindow*> clickable;
    wxBoxSizer* sizer = nullptr;
    wxPanel* panel = StartSideBarEntry(selected, kBoardPic, clickable, sizer);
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
    FinishSideBarEntry(panel, clickable, std::wstring(), address);
    return panel;
}

void MainFrame::FinishSideBarEntry(wxPanel* panel, const std::vector<wxWindow*>& clickable,
                                   const std::wstring& root, const std::string& address)
{
    m_sideBarSizer->Add(panel, 0, wxEXPAND | wxALL, 5);
    auto* line = new wxStaticLine(m_sideBar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    m_sideBarSizer->Add(line, 0, wxEXPAND | wxALL, 5);
    // A click anywhere on the entry selects it: the picture and the texts
    // get bindings of their own, each owning its copy of the data.
    for (wxWindow* window : clickable) {
        window->Bind(wxEVT_LEFT_DOWN, sideBarClick_, wxID_ANY, wxID_ANY, new SidebarEventData(root, address));
    }
    sideBarPanels_.push_back(panel);
}

void MainFrame::OnSidebarLeftClick(wxMouseEvent& event)
{
    const auto* data = dynamic_cast<const SidebarEventData*>(event.GetEventUserData());
    if (!data) {
        return;
    }
    try {
        if (!data->rootPath.empty()) {
            manager_->SetSelectedDrivePath(data->rootPath);
            return;
        }
        const std::string previous = manager_->GetSelectedIp();
        if (previous == data->address) {
            return;
        }
        manager_->SetSelectedIp(data->address);
        boardLogAddress_ = data->address;
        boardLogHandedOver_ = false;
        if (!previous.empty()) {
            boardLog_.clear();
            boardLogShown_ = 0;
            boardLogBoxStart_ = 0;
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// --- board log ---

void MainFrame::RefreshDevice()
{
    const std::string address = manager_->GetSelectedIp();
    const bool boardSelected = !address.empty();
    m_deviceLogPanel->Show(boardSelected);
    if (boardSelected) {
        m_deviceLogPanel->Hide();
        // Also a board the facade chose by itself: the log shown from now on
        // is this board's, and leaving it hands the log to the clipboard.
        boardLogAddress_ = address;
        const std::string text = worker_->GetKorvidDeviceLog();
        if (!text.empty()) {
            boardLog_ += text;
            boardLogHandedOver_ = false;
        }
        KeepBoardLogTail();
        ReloadDeviceLogText(kBoardLogShownBytes);
        m_deviceLogPanel->Show();
    }
    m_rightSizer->Layout();
}

void MainFrame::UpdateDeviceLog()
{
    const std::string text = worker_->GetKorvidDeviceLog();
    if (text.empty()) {
        return;
    }
    boardLog_ += text;
    boardLogHandedOver_ = false;
    KeepBoardLogTail();
    const size_t shown = std::min(boardLogShown_, boardLog_.size());
    const size_t complete = CompleteUtf8Length(boardLog_);
    if (complete <= shown) {
        return;
    }
    // A board sending faster than the box can lay text out: show only the
    // newest lines instead of falling further behind.
    if (complete - shown > kBoardLogShownBytes / 4) {
        m_deviceLogText->Freeze();
        ReloadDeviceLogText(kBoardLogShownBytes / 4);
        m_deviceLogText->Thaw();
        return;
    }
    const std::string fresh = boardLog_.substr(shown, complete - shown);
    boardLogShown_ = complete;
    const size_t lineFeeds = CountLineFeeds(fresh);
    // Appending inside a freeze keeps a long log from redrawing as a whole.
    m_deviceLogText->Freeze();
    m_deviceLogText->AppendText(FromUtf8Lenient(fresh));
    TrimDeviceLogText();
    m_deviceLogText->ScrollLines(static_cast<int>(lineFeeds) + 1);
    m_deviceLogText->ShowPosition(m_deviceLogText->GetLastPosition());
    m_deviceLogText->Thaw();
}

// Cuts the front of the kept log once it has grown a quarter beyond its
// limit; the box's start moves with it.
void MainFrame::KeepBoardLogTail()
{
    if (boardLog_.size() <= kBoardLogKeptBytes + kBoardLogKeptBytes / 4) {
        return;
    }
    const size_t cut = BoardLogTailStart(boardLog_, kBoardLogKeptBytes);
    boardLog_.erase(0, cut);
    // The box holds at most a quarter of what is kept, all of it newer than
    // the cut; should it not, it is reloaded at the next append.
    boardLogShown_ = boardLogShown_ > cut ? boardLogShown_ - cut : 0;
    boardLogBoxStart_ = boardLogBoxStart_ > cut ? boardLogBoxStart_ - cut : 0;
}

// Drops whole lines from the front of the box once it holds a quarter more
// than it shows at most. Removing lines keeps the layout of the rest, where
// reloading would lay out every line again.
void MainFrame::TrimDeviceLogText()
{
    if (boardLogShown_ - boardLogBoxStart_ <= kBoardLogShownBytes + kBoardLogShownBytes / 4) {
        return;
    }
    const std::string boxed = boardLog_.substr(boardLogBoxStart_, boardLogShown_ - boardLogBoxStart_);
    const size_t cut = BoardLogTailStart(boxed, kBoardLogShownBytes);
    const long position =
        cut > 0 && boxed[cut - 1] == '\n'
            ? m_deviceLogText->XYToPosition(0, static_cast<long>(CountLineFeeds(boxed.substr(0, cut))))
            : -1;
    if (position < 0) {
        // One line longer than the box shows: start it over.
        ReloadDeviceLogText(kBoardLogShownBytes);
        return;
    }
    m_deviceLogText->Remove(0, position);
    boardLogBoxStart_ += cut;
}

// The box shows the newest lines of the kept log, at most `bytes` of them,
// but for a character still missing some of its bytes at the end, and is
// scrolled to its end.
void MainFrame::ReloadDeviceLogText(size_t bytes)
{
    boardLogShown_ = CompleteUtf8Length(boardLog_);
    const std::string complete = boardLog_.substr(0, boardLogShown_);
    boardLogBoxStart_ = BoardLogTailStart(complete, bytes);
    m_deviceLogText->ChangeValue(FromUtf8Lenient(complete.substr(boardLogBoxStart_)));
    m_deviceLogText->ShowPosition(m_deviceLogText->GetLastPosition());
}

void MainFrame::CopyBoardLogToClipboard()
{
    if (!wxTheClipboard->Open()) {
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(FromUtf8Lenient(boardLog_)));
    wxTheClipboard->Close();
}

void MainFrame::OnCopyLog(wxCommandEvent&) { CopyBoardLogToClipboard(); }

// --- disc table ---
//
// The table creates windows only for the rows that fit between its titles
// and its buttons, whatever the number of images: every window costs on each
// tick of the toolkit's idle pass, and a drive of thousands of images would
// otherwise take minutes to build and seconds to close. A scroll bar beside
// the table moves those rows over the images; the titles and the buttons
// stay where they are. Each shown row looks as a full table's row would.

namespace {

const char kFileNameHelp[] = "This is the name of the file as it appears on disk.";
const char kDiscNameHelp[] = "This is a commonly used name of the laserdisc.";
// Rows created before the panel has a size of its own to fill.
constexpr size_t kRowsBeforeLayout = 10;
// Rows one turn of the mouse wheel moves.
constexpr int kRowsPerWheelStep = 3;

}  // namespace

void MainFrame::DisconnectListCtrlEvents()
{
    for (wxCheckBox* box : tableCheckBoxes_) {
        box->Unbind(wxEVT_CHECKBOX, checkboxChanged_);
    }
    for (wxRadioButton* radio : tableRadioButtons_) {
        radio->Unbind(wxEVT_RADIOBUTTON, radioChanged_);
    }
    tableCheckBoxes_.clear();
    tableRadioButtons_.clear();
    tableRows_.clear();
}

void MainFrame::InitListCtrl(bool showAdvanced)
{
    const std::wstring selectedRoot = manager_->GetSelectedDrivePath();
    const bool driveSelected = !selectedRoot.empty();
    m_discPanel->Show(driveSelected);
    if (!driveSelected) {
        m_rightSizer->Layout();
        return;
    }

    std::vector<TableImage> images;
    std::shared_ptr<IPolicy> policy;
    std::string savedPolicyText;
    const DriveInfoMap drives = manager_->GetDriveInfo();
    const auto found = drives.find(selectedRoot);
    if (found != drives.end()) {
        images.reserve(found->second.discImages.size());
        for (const DiscInfo& disc : found->second.discImages) {
            images.push_back(TableImage{disc.fileName, disc.discName});
        }
        policy = found->second.policy;
        savedPolicyText = found->second.savedPolicyText;
    }

    // Only the policy changed (a click, a save): the rows on screen already
    // show the right images and take the new choice in place.
    const bool sameTable = tableScroll_ && tableBuilt_ && tableRoot_ == selectedRoot &&
                           tableAdvanced_ == showAdvanced && tableImages_ == images;
    tablePolicy_ = policy;
    if (sameTable) {
        FillTableRows();
        ShowSaveState(savedPolicyText);
        discTableStale_ = false;
        return;
    }

    if (tableRoot_ != selectedRoot) {
        tableFirst_ = 0;
    }
    tableRoot_ = selectedRoot;
    tableAdvanced_ = showAdvanced;
    tableImages_ = std::move(images);
    tableBuilt_ = true;

    // Frozen rather than hidden while rebuilding: the panel keeps the size
    // that tells how many rows fit.
    m_discPanel->Freeze();
    PrepareTableScrollBar();
    DisconnectListCtrlEvents();
    m_discGrid->Clear(true);
    for (int column = 0; column < m_discGrid->GetCols(); ++column) {
        if (m_discGrid->IsColGrowable(column)) {
            m_discGrid->RemoveGrowableCol(column);
        }
    }
    const int columns = showAdvanced ? 5 : 4;
    m_discGrid->SetCols(columns);
    m_discGrid->AddGrowableCol(columns - 1, 0);

    AddToFlexSizerHelperForTitle(m_discPanel, "File name", wxEmptyString);
    AddToFlexSizerHelperForTitle(m_discPanel, "Disc name", wxEmptyString);
    AddToFlexSizerHelperForTitle(m_discPanel, "Load when Korvid starts", kStartupDiscHelp);
    if (showAdvanced) {
        AddToFlexSizerHelperForTitle(m_discPanel, "Instant seeking", kInstantSeekingHelp);
    }
    AddTableFiller(wxBORDER_SIMPLE, false);

    m_rightSizer->Layout();
    InitListCtrlPart2(showAdvanced);
    ShowSaveState(savedPolicyText);

    ScrollingLayout(m_discPanel);
    m_rightSizer->Layout();
    m_discPanel->Thaw();
    discTableStale_ = false;
}

void MainFrame::InitListCtrlPart2(bool showAdvanced)
{
    if (tableImages_.empty()) {
        UpdateTableScrollBar();
        return;
    }
    // One row first, to learn how much room a row takes.
    AddTableRow(showAdvanced);
    const size_t wanted = std::min(tableImages_.size(), TableRowCapacity());
    while (tableRows_.size() < wanted) {
        AddTableRow(showAdvanced);
    }
    tableFirst_ = std::min(tableFirst_, tableImages_.size() - tableRows_.size());
    UpdateTableScrollBar();
    FillTableRows();
}

void MainFrame::AddTableRow(bool showAdvanced)
{
    TableRowControls row;
    row.fileName = AddToFlexSizerHelperForText(m_discPanel, wxEmptyString, kFileNameHelp);
    row.discName = AddToFlexSizerHelperForText(m_discPanel, wxEmptyString, kDiscNameHelp);
    row.startupData = new EventData(EventData::kStartupDisc, std::wstring());
    row.startup = AddToFlexSizerHelperForRadioButton(m_discPanel, false, row.startupData, kStartupDiscHelp);
    if (showAdvanced) {
        row.seekingData = new EventData(EventData::kInstantSeeking, std::wstring());
        row.seeking = AddToFlexSizerHelperForCheckbox(m_discPanel, false, false, row.seekingData, "Not supported yet");
    }
    AddTableFiller(wxTAB_TRAVERSAL | wxBORDER_NONE, true);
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

// How many rows fit between the titles and the buttons at the panel's
// present size; at least one, so that a tiny window still shows a row.
size_t MainFrame::TableRowCapacity()
{
    const int panelHeight = m_discPanel->GetClientSize().y;
    if (tableRowHeight_ <= 0 || panelHeight <= 0) {
        return kRowsBeforeLayout;
    }
    int titleHeight = 0;
    const int columns = m_discGrid->GetCols();
    for (int column = 0; column < columns && column < int(m_discGrid->GetItemCount()); ++column) {
        if (wxWindow* cell = m_discGrid->GetItem(size_t(column))->GetWindow()) {
            titleHeight = std::max(titleHeight, cell->GetBestSize().y);
        }
    }
    wxSizer* buttons = m_saveChangesButton->GetContainingSizer();
    const int buttonsHeight = buttons ? buttons->GetMinSize().y : 0;
    const int room = panelHeight - titleHeight - buttonsHeight;
    return size_t(std::max(1, room / tableRowHeight_));
}

// Shows the images from tableFirst_ on in the rows there are, with the
// start-up disc of the policy as it is now.
void MainFrame::FillTableRows()
{
    const std::wstring startupDisc = tablePolicy_ ? tablePolicy_->GetDefaultImageName() : std::wstring();
    const int nameWidth = TableNameWidth();
    for (size_t i = 0; i < tableRows_.size(); ++i) {
        TableRowControls& row = tableRows_[i];
        const size_t index = tableFirst_ + i;
        if (index >= tableImages_.size()) {
            continue;
        }
        const TableImage& image = tableImages_[index];
        if (row.image != index || row.nameWidth != nameWidth) {
            ShowShortened(row.fileName, wxString(image.fileName), kFileNameHelp, nameWidth);
            ShowShortened(row.discName, FromUtf8Lenient(image.discName), kDiscNameHelp, nameWidth);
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
    m_discPanel->Layout();
}

// The name columns take the width of the widest name shown so far and keep
// it, so that scrolling does not make the columns jump about; their titles
// hold the width.
void MainFrame::KeepNameColumnsWide()
{
    if (m_discGrid->GetItemCount() < 2) {
        return;
    }
    for (size_t column = 0; column < 2; ++column) {
        wxWindow* title = m_discGrid->GetItem(column)->GetWindow();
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

void MainFrame::ShowSaveState(const std::string& savedPolicyText)
{
    m_saveChangesButton->Enable(tablePolicy_ && tablePolicy_->SerializeToJson() != savedPolicyText);
}

// The widest a file or disc name may be before it is shortened: the two name
// columns share what the other columns leave of the panel.
int MainFrame::TableNameWidth()
{
    const int panelWidth = m_discPanel->GetClientSize().x;
    const int others = tableAdvanced_ ? 400 : 240;
    return std::max(120, (panelWidth - others) / 2 - 10);
}

// A name too wide for its column shows shortened in the middle, so that both
// its start and its end (a file's extension, a disc's number) stay visible;
// the whole name is then the first thing its tooltip says.
void MainFrame::ShowShortened(wxStaticText* label, const wxString& text, const wxString& help, int width)
{
    const wxString shown = wxControl::Ellipsize(text, wxClientDC(label), wxELLIPSIZE_MIDDLE, width);
    label->SetLabelText(shown);
    label->SetToolTip(shown == text ? help : text + "\n\n" + help);
}

void MainFrame::SetStartupValue(wxRadioButton* radio, bool on)
{
    if (radio->GetValue() == on) {
        return;
    }
    if (on) {
        radio->SetValue(true);
        return;
    }
    // The hidden partner of the cell takes the "on" state (see the radio
    // cell builder).
    for (wxWindow* child : radio->GetParent()->GetChildren()) {
        auto* partner = dynamic_cast<wxRadioButton*>(child);
        if (partner && partner != radio) {
            partner->SetValue(true);
        }
    }
}

void MainFrame::PrepareTableScrollBar()
{
    if (tableScroll_) {
        return;
    }
    // The scroll bar stands beside the table, in a row of its own that takes
    // the table's place in the panel.
    tableScroll_ = new wxScrollBar(m_discPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    tableScroll_->Hide();
    wxSizer* panelSizer = m_discPanel->GetSizer();
    auto* tableRow = new wxBoxSizer(wxHORIZONTAL);
    panelSizer->Detach(m_discGrid);
    tableRow->Add(m_discGrid, 1, wxEXPAND, 0);
    tableRow->Add(tableScroll_, 0, wxEXPAND, 0);
    panelSizer->Insert(0, tableRow, 0, wxEXPAND, 0);
    tableScroll_->Bind(wxEVT_SCROLL_CHANGED, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_THUMBTRACK, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_LINEUP, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_LINEDOWN, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_PAGEUP, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_PAGEDOWN, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_TOP, tableScrolled_);
    tableScroll_->Bind(wxEVT_SCROLL_BOTTOM, tableScrolled_);
    m_discPanel->Bind(wxEVT_MOUSEWHEEL, tableWheel_);
    m_discPanel->Bind(wxEVT_SIZE, discPanelSized_);
}

void MainFrame::UpdateTableScrollBar()
{
    const size_t rows = tableRows_.size();
    const bool needed = tableImages_.size() > rows && rows > 0;
    if (needed) {
        tableScroll_->SetScrollbar(int(tableFirst_), int(rows), int(tableImages_.size()), int(rows));
    }
    if (tableScroll_->IsShown() != needed) {
        tableScroll_->Show(needed);
    }
}

void MainFrame::ScrollDiscTableTo(size_t first)
{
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

void MainFrame::OnTableScrolled(wxScrollEvent& event) { ScrollDiscTableTo(size_t(std::max(0, event.GetPosition()))); }

void MainFrame::OnTableWheel(wxMouseEvent& event)
{
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int steps = -event.GetWheelRotation() / delta * kRowsPerWheelStep;
    const long first = long(tableFirst_) + steps;
    ScrollDiscTableTo(size_t(std::max(0L, first)));
}

// A new size may fit more rows or fewer, and wider or narrower names; the
// rows are adjusted once the size has settled, outside the layout.
void MainFrame::OnDiscPanelSize(wxSizeEvent& event)
{
    event.Skip();
    if (tableResizePending_) {
        return;
    }
    tableResizePending_ = true;
    m_discPanel->CallAfter([this] {
        tableResizePending_ = false;
        AdjustTableToSize();
    });
}

void MainFrame::AdjustTableToSize()
{
    if (!tableBuilt_ || !m_discPanel->IsShown() || tableImages_.empty()) {
        return;
    }
    const size_t wanted = std::min(tableImages_.size(), TableRowCapacity());
    const bool widthChanged = !tableRows_.empty() && tableRows_.front().nameWidth != TableNameWidth();
    if (wanted == tableRows_.size() && !widthChanged) {
        return;
    }
    m_discPanel->Freeze();
    while (tableRows_.size() < wanted) {
        AddTableRow(tableAdvanced_);
    }
    while (tableRows_.size() > wanted) {
        RemoveLastTableRow();
    }
    tableFirst_ = std::min(tableFirst_, tableImages_.size() - tableRows_.size());
    UpdateTableScrollBar();
    FillTableRows();
    ScrollingLayout(m_discPanel);
    m_discPanel->Thaw();
}

void MainFrame::RemoveLastTableRow()
{
    const TableRowControls row = tableRows_.back();
    tableRows_.pop_back();
    row.startup->Unbind(wxEVT_RADIOBUTTON, radioChanged_);
    tableRadioButtons_.erase(std::remove(tableRadioButtons_.begin(), tableRadioButtons_.end(), row.startup),
                             tableRadioButtons_.end());
    if (row.seeking) {
        row.seeking->Unbind(wxEVT_CHECKBOX, checkboxChanged_);
        tableCheckBoxes_.erase(std::remove(tableCheckBoxes_.begin(), tableCheckBoxes_.end(), row.seeking),
                               tableCheckBoxes_.end());
    }
    // The row's cells are the last items of the grid.
    const int cells = m_discGrid->GetCols();
    for (int i = 0; i < cells; ++i) {
        const size_t last = m_discGrid->GetItemCount() - 1;
        wxWindow* cell = m_discGrid->GetItem(last)->GetWindow();
        m_discGrid->Remove(int(last));
        if (cell) {
            cell->Destroy();
        }
    }
}

void MainFrame::AddTableFiller(long style, bool windowColour)
{
    auto* filler = new wxPanel(m_discPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    if (windowColour) {
        filler->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    }
    m_discGrid->Add(filler, 0, wxEXPAND, 0);
}

void MainFrame::AddToFlexSizerHelperForTitle(wxWindow* parent, const wxString& title, const wxString& help)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(NewLabel(panel, wxID_ANY, title), 1, wxEXPAND | wxALL, 5);
    if (!help.empty()) {
        if (wxStaticBitmap* question = LoadImageConditional(panel, wxID_ANY, kQuestionPic)) {
            question->SetToolTip(help);
            sizer->Add(question, 0, wxALL, 5);
        }
    }
    SetAndFit(panel, sizer);
    m_discGrid->Add(panel, 0, wxEXPAND, 0);
}

wxStaticText* MainFrame::AddToFlexSizerHelperForText(wxWindow* parent, const wxString& text, const wxString& help)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    panel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    wxStaticText* label = NewLabel(panel, wxID_ANY, text);
    if (!help.empty()) {
        label->SetToolTip(help);
    }
    sizer->Add(label, 0, wxALL, 5);
    SetAndFit(panel, sizer);
    m_discGrid->Add(panel, 0, wxEXPAND, 0);
    // A turn of the wheel anywhere over the rows moves them.
    panel->Bind(wxEVT_MOUSEWHEEL, tableWheel_);
    return label;
}

wxRadioButton* MainFrame::AddToFlexSizerHelperForRadioButton(wxWindow* parent, bool value, EventData* data,
                                                             const wxString& help)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    panel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Each button sits in a cell of its own, so the toolkit does not make
    // them exclusive; the window keeps exactly one on after every click.
    // A lone button in a group cannot be turned off on every platform, so
    // each gets a hidden partner that takes the "on" state when it is off.
    auto* radio = new wxRadioButton(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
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
    radio->Bind(wxEVT_RADIOBUTTON, radioChanged_, wxID_ANY, wxID_ANY, data);
    tableRadioButtons_.push_back(radio);
    SetAndFit(panel, sizer);
    m_discGrid->Add(panel, 0, wxEXPAND, 0);
    panel->Bind(wxEVT_MOUSEWHEEL, tableWheel_);
    return radio;
}

wxCheckBox* MainFrame::AddToFlexSizerHelperForCheckbox(wxWindow* parent, bool value, bool enabled, EventData* data,
                                                       const wxString& label)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    panel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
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
    m_discGrid->Add(panel, 0, wxEXPAND, 0);
    panel->Bind(wxEVT_MOUSEWHEEL, tableWheel_);
    return box;
}

// Empty when the drive went away under a click; the table follows soon.
std::shared_ptr<IPolicy> MainFrame::GetActivePolicy()
{
    const DriveInfoMap drives = manager_->GetDriveInfo();
    const auto found = drives.find(manager_->GetSelectedDrivePath());
    return found == drives.end() ? nullptr : found->second.policy;
}

void MainFrame::OnRadioButtonChanged(wxCommandEvent& event)
{
    const auto* data = dynamic_cast<const EventData*>(event.GetEventUserData());
    if (!data) {
        return;
    }
    const std::shared_ptr<IPolicy> policy = GetActivePolicy();
    if (!policy) {
        return;
    }
    policy->SetDefaultImageName(data->fileName);
    // The rows show the choice at once; the next pass redraws the rest.
    tablePolicy_ = policy;
    FillTableRows();
    discTableStale_ = true;
}

void MainFrame::OnCheckboxChanged(wxCommandEvent& event)
{
    const auto* data = dynamic_cast<const EventData*>(event.GetEventUserData());
    if (!data) {
        return;
    }
    const std::shared_ptr<IPolicy> policy = GetActivePolicy();
    if (!policy) {
        return;
    }
    PolicyEntryMap entries = policy->GetAllEntries();
    PolicyEntry& entry = entries[data->fileName];
    if (data->kind == EventData::kInstantSeeking) {
        entry.instantSeeking = event.IsChecked();
    }
    policy->SetAllEntries(entries);
    discTableStale_ = true;
}

void MainFrame::OnSaveChanges(wxCommandEvent&)
{
    try {
        manager_->SaveActivePolicy();
        discTableStale_ = true;
    } catch (const std::exception& e) {
        LogError(e);
    }
}
