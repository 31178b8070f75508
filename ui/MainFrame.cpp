#include "ui/MainFrame.h"

#include <wx/display.h>
#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <exception>
#include <stdexcept>

#include "contracts/IConfig.h"
#include "ui/panels/EventData.h"
#include "ui/panels/SidebarEventData.h"
#include "ui/ui_eject.h"
#include "ui/ui_shell.h"
#include "ui/ui_window_icon.h"
#include "updater/IUpdateDrawer.h"
#include "updater/IUpdater.h"
#include "contracts/IVersion.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/IManager.h"
#include "worker/ServerAddress.h"
#include "contracts/IWorker.h"

namespace {

const char kNoDriveMessage[] = "No USB disk is inserted or worker thread is still gathering data";

std::wstring DiscFolderOf(const std::wstring& root) {
    const bool endsWithSeparator = !root.empty() && (root.back() == L'/' || root.back() == L'\\');
    return root + (endsWithSeparator ? L"disc" : L"/disc");
}

}  // namespace

MainFrame::MainFrame(IManager* manager, IUpdater* updater, IUpdateDrawer* drawer, IVersion* version, IConfig* config,
                     IWorker* worker, wxWindow* parent)
    : MainFrameBase(parent, wxID_ANY, "Korvid Manager", wxDefaultPosition, wxSize(kDefaultWidth, kDefaultHeight),
                    wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
      wxTimer(),
      config_(config),
      manager_(manager),
      updater_(updater),
      drawer_(drawer),
      worker_(worker),
      version_(version),
      errorDrawer_({m_errorDrawer, m_errorExpandBitmap, m_errorTitle, m_errorText, m_rightSizer}),
      updateDrawerView_({m_updateDrawer, m_updateExpandBitmap, m_updateText, m_updateAllButton, m_installPanel,
                         m_installGauge, m_rightSizer},
                        drawer),
      statusLine_({m_statusPanel, m_statusText, m_frameSizer}),
      sideBar_(
          {m_sideBar, m_sideBarSizer}, manager, worker, [this](wxMouseEvent& event) { OnSidebarLeftClick(event); },
          [this](const std::wstring& root) { OnEjectDrive(root); }),
      boardLog_({m_deviceLogPanel, m_deviceLogText, m_rightSizer}, manager, worker),
      discTable_(
          {m_discPanel, m_discGrid, m_saveChangesButton, m_rightSizer}, manager,
          [this](wxCommandEvent& event) { OnRadioButtonChanged(event); },
          [this](wxCommandEvent& event) { OnCheckboxChanged(event); }),
      driveEject_(
          worker, [this](const std::wstring& root, DriveEject::Done done) { EjectDriveFolder(root, std::move(done)); },
          [this](const std::string& text) { updateDrawerView_.ShowNotice(text, Now()); }) {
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
    ShowDiscTable(showAdvanced);
    // The window opens with the update areas drawn; should the updater fail
    // here, the first polling passes show the error and draw them again.
    WithUpdaterErrorsLogged([&] { RefreshUpdateDrawer(); });
    RefreshErrorDrawer();
    WithUpdaterErrorsLogged([&] { RefreshStatusBar(); });
    RefreshSideBar();
    // The board log panel of the layout is hidden until a board is chosen.
    RefreshDevice();
    // The table was built while the board log still shared its room.
    discTable_.AdjustToSize();

    wxString title = "Korvid Manager " + wxString::FromUTF8(version_->GetString());
    if (config_->GetQuality() == QUALITY_DEV) {
        title += " [Using development/unstable builds!]";
    }
    SetTitle(title);
    RestorePlacement();

    Start(1, wxTIMER_CONTINUOUS);
}

// The areas unbind what they bound to the controls they built as they go,
// right after this.
MainFrame::~MainFrame() { Stop(); }

uint32_t MainFrame::Now() { return VekTimerUtil::RefreshTimer(); }

void MainFrame::OpenFolderInFileBrowser(const std::wstring& folder) {
    // The opener may fail after this window is gone; then nobody is told.
    const wxWeakRef<wxWindow> window(static_cast<wxWindow*>(this));
    IWorker* worker = worker_;
    ui_open_folder(folder, [window, worker](const std::string& message) {
        if (window) {
            worker->LogError(message);
        }
    });
}

void MainFrame::EjectDriveFolder(const std::wstring& root, DriveEject::Done done) {
    ui_eject_drive(root, std::move(done));
}

void MainFrame::LogError(const std::exception& e) { worker_->LogError(e.what()); }

// While the disc database has not arrived the table's disc names are
// missing; the table says why instead of showing blanks.
wxString MainFrame::NamesNote() {
    if (worker_->DiscNamesAvailable()) {
        return wxString();
    }
    try {
        ServerAddress::DiscDatabaseServer();
    } catch (const std::exception&) {
        return "Disc names not available: no disc database server is set (KORVID_DISCDB_SERVER)";
    }
    return "Disc names not yet available: the database server did not answer";
}

// --- polling ---

void MainFrame::Notify() {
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

bool MainFrame::SendIdleEvents(wxIdleEvent& event) {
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

void MainFrame::PollingPass() {
    UpdateDrawerView::Values drawer;
    WithUpdaterErrorsLogged([&] {
        drawer = updateDrawerView_.Read();
        if (updater_) {
            updateDrawerView_.ShowDrivesUpdated(updater_->TakeUpdatedDrives(), Now());
        }
        updateDrawerView_.Apply(drawer, Now());
    });
    const uint32_t driveChecksum = manager_->GetDriveInfoChecksum();
    const uint32_t boardChecksum = manager_->GetKorvidIpInfoChecksum();
    errorDrawer_.Poll(worker_->GetErrorLog());
    ApplySelection(driveChecksum ^ boardChecksum);
    if (discTable_.IsStale()) {
        ShowDiscTable(config_->GetShowAdvanced());
    }
    discTable_.ShowNamesNote(NamesNote());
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
void MainFrame::WithUpdaterErrorsLogged(Step step) {
    try {
        step();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void MainFrame::ApplySelection(uint32_t selectionChecksum) {
    if (selectionChecksum == drawnSelectionChecksum_) {
        return;
    }
    RefreshSideBar();
    ShowDiscTable(config_->GetShowAdvanced());
    RefreshDevice();
    // Hiding the board log may have made room for more rows.
    discTable_.AdjustToSize();
    drawnSelectionChecksum_ = selectionChecksum;
}

void MainFrame::ApplyMenuState() {
    const bool enabled = !manager_->GetSelectedDrivePath().empty();
    if (enabled != openMenuEnabled_) {
        m_menubar->Enable(kMenuOpenDiscFolder, enabled);
        openMenuEnabled_ = enabled;
    }
}

// A build whose default server is a placeholder names none.
bool MainFrame::UpdateServerSet() {
    try {
        ServerAddress::UpdateServer();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void MainFrame::RefreshStatusBar() {
    if (!updater_) {
        statusLine_.Hide();
        return;
    }
    StatusLine::Facts facts;
    facts.launcher = updater_->GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER);
    facts.idsLoaded = worker_->DiscAndPlayerIDsSuccessfullyLoaded();
    facts.controlFileLoaded = worker_->GetCtrlFileInstance() != nullptr;
    facts.updateServerSet = UpdateServerSet();
    // The drive map is copied only where the word depends on it.
    const bool upToDate = facts.launcher == UPDATE_STATUS_UNAVAILABLE || facts.launcher == UPDATE_STATUS_INSTALLED;
    facts.drivesFound = upToDate && facts.idsLoaded && !worker_->EnumerateKorvidDriveInfo().empty();
    statusLine_.Show(facts);
}

// The log of a board that is no longer shown would otherwise be lost to the
// user: it goes to the clipboard before the sidebar shows the new selection.
void MainFrame::RefreshSideBar() {
    boardLog_.HandOverIfLeft(manager_->GetSelectedIp());
    sideBar_.Refresh();
    // The placeholders of the layout went with the first rebuild.
    m_sideBarHeader = nullptr;
    m_sideBarHeaderBitmap = nullptr;
    m_sideBarHeaderText = nullptr;
    m_sideBarLine = nullptr;
    m_sideBarEntries = nullptr;
}

// --- handlers ---

void MainFrame::MainFrameBaseOnClose(wxCloseEvent& event) {
    // A forced close (for the restart into a manager update) is not asked
    // about.
    if (event.CanVeto() && !SettleUnsavedChanges()) {
        event.Veto();
        return;
    }
    // No polling pass may run on a window that is on its way out.
    Stop();
    StorePlacement();
    event.Skip();
}

// A rectangle from another screen arrangement (a monitor since unplugged)
// would open the window where nobody sees it: it must lie within one of the
// screens now attached.
void MainFrame::RestorePlacement() {
    const WindowPlacement placement = config_->GetWindowPlacement();
    if (!placement.known) {
        return;
    }
    const wxRect rect(placement.x, placement.y, placement.width, placement.height);
    const int display = wxDisplay::GetFromPoint(rect.GetTopLeft());
    if (display == wxNOT_FOUND || !wxDisplay(static_cast<unsigned>(display)).GetGeometry().Contains(rect)) {
        return;
    }
    SetSize(rect);
    if (placement.maximized) {
        Maximize(true);
    }
}

// A maximised window keeps the size it had before, so that un-maximising it
// after the next start gives that size back.
void MainFrame::StorePlacement() {
    WindowPlacement placement = config_->GetWindowPlacement();
    placement.maximized = IsMaximized();
    if (!placement.maximized || !placement.known) {
        const wxRect rect = GetRect();
        placement.x = rect.x;
        placement.y = rect.y;
        placement.width = rect.width;
        placement.height = rect.height;
    }
    placement.known = true;
    config_->SetWindowPlacement(placement);
}

std::string MainFrame::AboutText() const {
    const std::string folder = wxString(cacheFolder_).utf8_string();
    return "Korvid Manager " + version_->GetString() +
           "\n\nManages Korvid drives and boards and keeps their software up to date.\n\nLicence: MIT\n\n"
           "Settings: " +
           folder + "/config.json.txt\nCache: " + folder +
           "\n\nHelp > Read me opens the README; the manual page is korvid-manager(1).";
}

void MainFrame::ShowAbout(const std::string& text) {
    wxMessageDialog about(this, wxString::FromUTF8(text), "About Korvid Manager", wxOK | wxICON_INFORMATION);
    about.ShowModal();
}

std::wstring MainFrame::ReadmePath() {
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    const wxString candidates[] = {
        program.GetPath() + "/README.md",
        program.GetPath() + "/../share/doc/korvid-manager/README.md",
        "/usr/share/doc/korvid-manager/README.md",
    };
    for (const wxString& candidate : candidates) {
        if (wxFileExists(candidate)) {
            return candidate.ToStdWstring();
        }
    }
    return program.GetPath().ToStdWstring() + L"/README.md";
}

void MainFrame::OnMenuAbout(wxCommandEvent&) { ShowAbout(AboutText()); }

void MainFrame::OnMenuReadme(wxCommandEvent&) {
    try {
        const wxWeakRef<wxWindow> window(static_cast<wxWindow*>(this));
        IWorker* worker = worker_;
        ui_open_document(ReadmePath(), [window, worker](const std::string& message) {
            if (window) {
                worker->LogError(message);
            }
        });
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void MainFrame::OnMenuManual(wxCommandEvent&) {
    try {
        const wxWeakRef<wxWindow> window(static_cast<wxWindow*>(this));
        IWorker* worker = worker_;
        ui_open_manual_page([window, worker](const std::string& message) {
            if (window) {
                worker->LogError(message);
            }
        });
    } catch (const std::exception& e) {
        LogError(e);
    }
}

int MainFrame::AskToSaveChanges(const std::wstring& root) {
    wxMessageDialog question(this, "Save your changes to the Korvid drive at " + wxString(root) + "?", "Korvid Manager",
                             wxYES_NO | wxCANCEL | wxICON_QUESTION);
    question.SetYesNoCancelLabels("Save", "Discard", "Cancel");
    return question.ShowModal();
}

bool MainFrame::SettleUnsavedChanges() {
    try {
        if (!discTable_.HasUnsavedChanges()) {
            return true;
        }
        const std::wstring root = manager_->GetSelectedDrivePath();
        switch (AskToSaveChanges(root)) {
            case wxID_YES: {
                const DriveEject::SaveHold hold(driveEject_, root);
                discTable_.SaveChanges();
                return true;
            }
            case wxID_NO: discTable_.DiscardChanges(); return true;
            default: return false;
        }
    } catch (const std::exception& e) {
        LogError(e);
        return false;
    }
}

void MainFrame::OnMenuOpen(wxCommandEvent& event) { OnOpenDiscFolder(event); }

void MainFrame::OnOpenDiscFolder(wxCommandEvent&) {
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

void MainFrame::OnCheckedShowAdvanced(wxCommandEvent& event) {
    config_->SetShowAdvanced(event.IsChecked());
    discTable_.MarkStale();
}

void MainFrame::OnErrorExpand(wxMouseEvent&) { errorDrawer_.ToggleExpanded(); }

void MainFrame::OnClearErrors(wxCommandEvent&) { errorDrawer_.Clear(); }

void MainFrame::OnExpandLeftClick(wxMouseEvent&) {
    WithUpdaterErrorsLogged([&] { updateDrawerView_.OnExpandClicked(); });
}

void MainFrame::OnUpdateClicked(wxMouseEvent&) {
    WithUpdaterErrorsLogged([&] { updateDrawerView_.OnUpdateClicked(); });
}

void MainFrame::OnInstallCanceled(wxMouseEvent&) {
    WithUpdaterErrorsLogged([&] { updateDrawerView_.OnInstallCanceled(); });
}

void MainFrame::OnCopyLog(wxCommandEvent&) { boardLog_.CopyToClipboard(); }

// A drive is chosen through the facade alone; choosing another board also
// starts the board log over for it.
void MainFrame::OnSidebarLeftClick(wxMouseEvent& event) {
    const auto* entry = dynamic_cast<const SidebarEventData*>(event.GetEventUserData());
    if (!entry) {
        return;
    }
    try {
        const bool leavesDrive = entry->rootPath != manager_->GetSelectedDrivePath();
        if (leavesDrive && !SettleUnsavedChanges()) {
            return;
        }
        if (!entry->rootPath.empty()) {
            manager_->SetSelectedDrivePath(entry->rootPath);
            return;
        }
        const std::string previous = manager_->GetSelectedIp();
        if (previous == entry->address) {
            return;
        }
        manager_->SetSelectedIp(entry->address);
        boardLog_.FollowBoard(entry->address, !previous.empty());
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void MainFrame::OnEjectDrive(const std::wstring& root) {
    try {
        if (root == manager_->GetSelectedDrivePath() && !driveEject_.IsEjecting(root) && !SettleUnsavedChanges()) {
            return;
        }
        driveEject_.Start(root);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void MainFrame::OnRadioButtonChanged(wxCommandEvent& event) {
    if (const auto* data = dynamic_cast<const EventData*>(event.GetEventUserData())) {
        discTable_.ChooseStartupDisc(data->fileName);
    }
}

void MainFrame::OnCheckboxChanged(wxCommandEvent& event) {
    if (const auto* data = dynamic_cast<const EventData*>(event.GetEventUserData())) {
        discTable_.ChangeEntry(*data, event.IsChecked());
    }
}

// SavePolicy returns once the file and its folder are on the device; the
// user is told so, and that the system still has to let go of the drive.
void MainFrame::OnSaveChanges(wxCommandEvent&) {
    try {
        const std::wstring root = manager_->GetSelectedDrivePath();
        // A drive on its way out takes no more writes.
        if (driveEject_.IsEjecting(root)) {
            throw std::runtime_error(DriveEject::EjectingMessage(root));
        }
        {
            const DriveEject::SaveHold hold(driveEject_, root);
            discTable_.SaveChanges();
        }
        updateDrawerView_.ShowNotice("The policy was saved to the Korvid drive at " +
                                         std::string(wxString(root).utf8_str()) +
                                         ".  It can be removed once it has been ejected.",
                                     Now());
    } catch (const std::exception& e) {
        LogError(e);
    }
}
