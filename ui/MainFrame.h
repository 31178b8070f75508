#pragma once
// MainFrame: the application's only window. A 1 ms toolkit timer drives it:
// every tick lets the updater advance, and at most every 50 ms a polling
// pass reads the update drawer model, the selection facade and the worker
// and has each area of the window redraw what changed: the update drawer
// with its install gauge, the error drawer, the status line, the sidebar of
// drives and boards, the disc table and the board log. When the drawer
// model reports that an update waits for a restart, the window closes
// itself.
//
// Each area is a class of its own under ui/panels/ that owns its widgets'
// state and its redraw. The frame keeps the polling pass, the wiring
// between the areas and the handlers of the layout's controls, which pass
// the user's actions on to the area they concern.
//
// Threading: user-interface thread only, like every toolkit window. It
// reaches the worker thread's state only through IManager and IWorker,
// whose accessors copy under the worker's lock.
// Errors: nothing is shown in a message box. A std::exception raised while
// handling a click or during a polling pass is appended to the worker's
// error log (IWorker::LogError), which the next pass shows in the error
// drawer; no exception leaves a handler or the timer.
// Ownership: the services are owned by the application and outlive the
// window. The toolkit owns the window and its children and destroys them
// when the window is closed; the areas go first, with the frame's part.
#include <wx/timer.h>

#include <cstdint>
#include <exception>
#include <string>

#include "ui/MainFrameBase.h"
#include "ui/panels/BoardLog.h"
#include "ui/panels/DiscTable.h"
#include "ui/panels/DriveEject.h"
#include "ui/panels/ErrorDrawer.h"
#include "ui/panels/SideBar.h"
#include "ui/panels/StatusLine.h"
#include "ui/panels/UpdateDrawerView.h"

class IConfig;
class IManager;
class IUpdateDrawer;
class IUpdater;
class IVersion;
class IWorker;

class MainFrame : public MainFrameBase, public wxTimer {
public:
    // Polling passes run at most this often.
    static constexpr uint32_t kPollIntervalMs = 50;
    // The size the window opens at: tall enough that the disc table shows
    // five rows with both drawers open and an install under way. (The
    // layout's minimum size stays smaller.)
    static constexpr int kDefaultWidth = 1000;
    static constexpr int kDefaultHeight = 600;

    // Without an updater and a drawer model (both null) the update drawer, the
    // install row and the status line stay hidden. The window starts its
    // timer before it returns; start-up shows it.
    MainFrame(IManager* manager, IUpdater* updater, IUpdateDrawer* drawer, IVersion* version, IConfig* config,
              IWorker* worker, wxWindow* parent);
    ~MainFrame() override;

    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // The timer tick: the updater's step, then a polling pass once 50 ms
    // have passed since the previous one.
    void Notify() override;

    // The toolkit's idle pass after every timer tick visits every window of
    // the frame; its cost grows with the windows and ran a thousand times a
    // second. The frame itself is served on every pass, its children at most
    // every kIdleWalkMs: their idle work (showing, tab order) waits a few
    // milliseconds at most, and focus changes are handled through the frame.
    bool SendIdleEvents(wxIdleEvent& event) override;
    static constexpr uint32_t kIdleWalkMs = 20;

    // The folder of the settings file and the cache, for Help > About.
    void SetCacheFolder(const std::wstring& folder) { cacheFolder_ = folder; }
    // What Help > About says: name, version, licence, folders.
    std::string AboutText() const;

protected:
    // One polling pass, without the throttle.
    void PollingPass();

    // Redraws of one area each, from the models.
    void RefreshErrorDrawer() { errorDrawer_.Refresh(); }
    void RefreshUpdateDrawer() { updateDrawerView_.Refresh(); }
    void RefreshStatusBar();
    static bool UpdateServerSet();
    void UpdateInstallGauge() { updateDrawerView_.UpdateInstallGauge(); }
    void RefreshSideBar();
    void RefreshDevice() { boardLog_.Refresh(); }
    void UpdateDeviceLog() { boardLog_.Update(); }
    void ShowDiscTable(bool showAdvanced) { discTable_.ShowSelectedDrive(showAdvanced); }

    void MainFrameBaseOnClose(wxCloseEvent& event) override;
    void OnMenuOpen(wxCommandEvent& event) override;
    void OnErrorExpand(wxMouseEvent& event) override;
    void OnClearErrors(wxCommandEvent& event) override;
    void OnExpandLeftClick(wxMouseEvent& event) override;
    void OnUpdateClicked(wxMouseEvent& event) override;
    void OnInstallCanceled(wxMouseEvent& event) override;
    void OnSaveChanges(wxCommandEvent& event) override;
    void OnOpenDiscFolder(wxCommandEvent& event) override;
    void OnCheckedShowAdvanced(wxCommandEvent& event) override;
    void OnCopyLog(wxCommandEvent& event) override;
    void OnMenuAbout(wxCommandEvent& event) override;
    void OnMenuReadme(wxCommandEvent& event) override;
    void OnMenuManual(wxCommandEvent& event) override;
    void OnSidebarLeftClick(wxMouseEvent& event);
    void OnRadioButtonChanged(wxCommandEvent& event);
    void OnCheckboxChanged(wxCommandEvent& event);
    // The sidebar's "Eject" (button, context menu or Ctrl+E) for the drive at
    // root: unsaved changes to it are settled first, as when it is left.
    void OnEjectDrive(const std::wstring& root);

    // The clock of the polling throttle and the desktop's file browser;
    // window tests put their own in.
    virtual uint32_t Now();
    virtual void OpenFolderInFileBrowser(const std::wstring& folder);
    // Asks whether to save the unsaved changes to the drive at root before
    // it is left: wxID_YES saves, wxID_NO discards, wxID_CANCEL stays. A
    // modal question; window tests answer it themselves.
    virtual int AskToSaveChanges(const std::wstring& root);
    // The system's eject of a drive (ui_eject_drive); window tests put their
    // own in.
    virtual void EjectDriveFolder(const std::wstring& root, DriveEject::Done done);
    // Shows Help > About's text in a modal box; window tests read it instead.
    virtual void ShowAbout(const std::string& text);
    // The README as installed beside the program or by the package; empty
    // when neither is there.
    virtual std::wstring ReadmePath();

    // The window goes where it was when it last closed, on a screen it fits;
    // closing stores where it is.
    void RestorePlacement();
    void StorePlacement();

    // Millisecond time stamp of the last polling pass.
    uint32_t lastRefresh_ = 0;

    // The disc table shows the images from this one on, as many as fit;
    // moving it is what its scroll bar and the mouse wheel do.
    void ScrollDiscTableTo(size_t first) { discTable_.ScrollTo(first); }
    size_t DiscTableFirstRow() const { return discTable_.FirstRow(); }
    size_t DiscTableImageCount() const { return discTable_.ImageCount(); }

private:
    template <typename Step>
    void WithUpdaterErrorsLogged(Step step);
    void ApplySelection(uint32_t selectionChecksum);
    void ApplyMenuState();
    // Settles the selected drive's unsaved changes as the user answers;
    // false when the user stays (or saving failed, which the error drawer
    // then shows).
    bool SettleUnsavedChanges();
    void LogError(const std::exception& e);
    wxString NamesNote();

    IConfig* config_;
    IManager* manager_;
    IUpdater* updater_;
    IUpdateDrawer* drawer_;
    IWorker* worker_;
    IVersion* version_;
    bool openMenuEnabled_ = true;
    uint32_t drawnSelectionChecksum_ = 0;
    bool idleWalked_ = false;
    std::wstring cacheFolder_;
    uint32_t lastIdleWalk_ = 0;

    // The areas of the window, built over the layout's widgets.
    ErrorDrawer errorDrawer_;
    UpdateDrawerView updateDrawerView_;
    StatusLine statusLine_;
    SideBar sideBar_;
    BoardLog boardLog_;
    DiscTable discTable_;
    DriveEject driveEject_;
};
