#pragma once
// MainFrame: the application's only window. A 1 ms toolkit timer drives it:
// every tick lets the updater advance, and at most every 50 ms a polling
// pass reads the update drawer model, the selection facade and the worker
// and redraws only what changed: the update drawer with its install gauge,
// the error drawer, the status line, the sidebar of drives and boards, the
// disc table and the board log. When the drawer model reports that an
// update waits for a restart, the window closes itself.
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
// when the window is closed.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ui/MainFrameBase.h"

class IConfig;
class IManager;
class IPolicy;
class IUpdateDrawer;
class IUpdater;
class IVersion;
class IWorker;

// User data of each sidebar entry's click binding: a drive's root path, or a
// board's address for a board entry.
class SidebarEventData : public wxObject {
public:
    SidebarEventData(std::wstring rootPath, std::string address)
        : rootPath(std::move(rootPath)), address(std::move(address))
    {
    }

    std::wstring rootPath;
    std::string address;
};

// User data of each disc table control's binding: which control it is and
// the image file name, the key of its policy entry.
class EventData : public wxObject {
public:
    static constexpr int32_t kStartupDisc = 0;
    static constexpr int32_t kInstantSeeking = 1;

    EventData(int32_t kind, std::wstring fileName) : kind(kind), fileName(std::move(fileName)) {}

    int32_t kind;
    std::wstring fileName;
};

class MainFrame : public MainFrameBase, public wxTimer {
    // Forwards an event from a rebuilt control to a handler of the frame.
    // The frame is an event handler twice over (window and timer), so its
    // handlers are bound through these; binding and unbinding name the same
    // object, which is how the toolkit matches them.
    template <typename Event>
    struct Forward {
        MainFrame* frame;
        void (MainFrame::*handler)(Event&);
        void operator()(Event& event) const { (frame->*handler)(event); }
    };

public:
    // Polling passes run at most this often.
    static constexpr uint32_t kPollIntervalMs = 50;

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

protected:
    // One polling pass, without the throttle.
    void PollingPass();

    // Redraws of one area each, from the models.
    void RefreshErrorDrawer();
    void RefreshUpdateDrawer();
    void RefreshStatusBar();
    void UpdateInstallGauge();
    void RefreshSideBar();
    void RefreshDevice();
    void UpdateDeviceLog();
    void InitListCtrl(bool showAdvanced);

    // Sets the picture when the file exists and can be read; answers
    // whether it did.
    static bool SetImageConditional(wxStaticBitmap* bitmap, const wxString& path);
    // A new picture child of parent when the file exists and can be read;
    // null otherwise.
    static wxStaticBitmap* LoadImageConditional(wxWindow* parent, wxWindowID id, const wxString& path);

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
    void OnSidebarLeftClick(wxMouseEvent& event);
    void OnRadioButtonChanged(wxCommandEvent& event);
    void OnCheckboxChanged(wxCommandEvent& event);

    // The clock of the polling throttle and the desktop's file browser;
    // window tests put their own in.
    virtual uint32_t Now();
    virtual void OpenFolderInFileBrowser(const std::wstring& folder);

    // Millisecond time stamp of the last polling pass.
    uint32_t lastRefresh_ = 0;

    // The disc table shows the images from this one on, as many as fit;
    // moving it is what its scroll bar and the mouse wheel do.
    void ScrollDiscTableTo(size_t first);
    size_t DiscTableFirstRow() const { return tableFirst_; }
    size_t DiscTableImageCount() const { return tableImages_.size(); }

private:
    // What the update drawer model answered in one polling pass.
    struct DrawerValues {
        bool visible = false;
        bool installing = false;
        bool expanded = false;
        bool buttonEnabled = false;
        std::string text;
    };

    template <typename Step>
    void WithUpdaterErrorsLogged(Step step);
    DrawerValues ReadDrawer();
    void ApplyUpdateDrawer(const DrawerValues& drawer);
    void ApplyErrors();
    void ApplySelection(uint32_t selectionChecksum);
    void ApplyMenuState();

    void DisconnectSideBarEvents();
    wxPanel* StartSideBarEntry(bool selected, const wxString& picturePath, std::vector<wxWindow*>& clickable,
                               wxBoxSizer*& sizer);
    wxPanel* AddDriveEntry(const std::wstring& root, const std::wstring& selectedRoot, const std::string& summary);
    wxPanel* AddBoardEntry(const std::string& address, const std::string& selectedAddress);
    void ScrollSideBarTo(wxWindow* entry);
    static void ShowInSideBar(wxStaticText* label, const wxString& text, wxEllipsizeMode mode);
    void FinishSideBarEntry(wxPanel* panel, const std::vector<wxWindow*>& clickable,
                            const std::wstring& root, const std::string& address);
    void CopyBoardLogToClipboard();
    void KeepBoardLogTail();
    void TrimDeviceLogText();
    void ReloadDeviceLogText(size_t bytes);

    void InitListCtrlPart2(bool showAdvanced);
    void DisconnectListCtrlEvents();
    void AddToFlexSizerHelperForTitle(wxWindow* parent, const wxString& title, const wxString& help);
    wxStaticText* AddToFlexSizerHelperForText(wxWindow* parent, const wxString& text, const wxString& help);
    wxRadioButton* AddToFlexSizerHelperForRadioButton(wxWindow* parent, bool value, EventData* data,
                                                      const wxString& help);
    wxCheckBox* AddToFlexSizerHelperForCheckbox(wxWindow* parent, bool value, bool enabled, EventData* data,
                                                const wxString& label);
    void AddTableFiller(long style, bool windowColour);
    void AddTableRow(bool showAdvanced);
    void RemoveLastTableRow();
    size_t TableRowCapacity();
    int TableNameWidth();
    void FillTableRows();
    void KeepNameColumnsWide();
    void ShowSaveState(const std::string& savedPolicyText);
    static void ShowShortened(wxStaticText* label, const wxString& text, const wxString& help, int width);
    static void SetStartupValue(wxRadioButton* radio, bool on);
    void PrepareTableScrollBar();
    void UpdateTableScrollBar();
    void AdjustTableToSize();
    void OnTableScrolled(wxScrollEvent& event);
    void OnTableWheel(wxMouseEvent& event);
    void OnDiscPanelSize(wxSizeEvent& event);
    std::shared_ptr<IPolicy> GetActivePolicy();

    void LogError(const std::exception& e);

    IConfig* config_;
    IManager* manager_;
    IUpdater* updater_;
    IUpdateDrawer* drawer_;
    IWorker* worker_;
    bool drawnDrawerVisible_ = false;
    bool drawnDrawerExpanded_ = false;
    bool drawnUpdateButtonEnabled_ = false;
    bool drawnInstallActive_ = false;
    bool openMenuEnabled_ = true;
    bool drawnErrorsPresent_ = false;
    bool drawnErrorsExpanded_ = false;
    std::string drawnDrawerText_;
    uint32_t drawnSelectionChecksum_ = 0;
    bool discTableStale_ = false;
    std::vector<wxCheckBox*> tableCheckBoxes_;
    std::vector<wxRadioButton*> tableRadioButtons_;
    std::vector<wxWindow*> sideBarPanels_;
    std::list<std::string> errors_;
    bool errorsExpanded_ = false;
    IVersion* version_;
    std::string boardLog_;
    std::string boardLogAddress_;
    // How many bytes of the board log the log box shows: a character cut
    // off at the end of what arrived waits there for the rest of its bytes.
    size_t boardLogShown_ = 0;
    // Where in the board log the box's text starts: the box shows the
    // newest lines only.
    size_t boardLogBoxStart_ = 0;
    // The board log was put on the clipboard when its board was left; it is
    // not put there again on every later rebuild of the sidebar.
    bool boardLogHandedOver_ = false;

    // One image of the table: what its row shows.
    struct TableImage {
        std::wstring fileName;
        std::string discName;
        bool operator==(const TableImage& other) const
        {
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
    // The drive the table was built for and its images, in scan order.
    std::wstring tableRoot_;
    bool tableAdvanced_ = false;
    bool tableBuilt_ = false;
    std::vector<TableImage> tableImages_;
    std::shared_ptr<IPolicy> tablePolicy_;
    std::vector<TableRowControls> tableRows_;
    size_t tableFirst_ = 0;
    int tableRowHeight_ = 0;
    bool tableResizePending_ = false;
    bool idleWalked_ = false;
    uint32_t lastIdleWalk_ = 0;
    wxScrollBar* tableScroll_ = nullptr;

    const Forward<wxMouseEvent> sideBarClick_{this, &MainFrame::OnSidebarLeftClick};
    const Forward<wxCommandEvent> radioChanged_{this, &MainFrame::OnRadioButtonChanged};
    const Forward<wxCommandEvent> checkboxChanged_{this, &MainFrame::OnCheckboxChanged};
    const Forward<wxScrollEvent> tableScrolled_{this, &MainFrame::OnTableScrolled};
    const Forward<wxMouseEvent> tableWheel_{this, &MainFrame::OnTableWheel};
    const Forward<wxSizeEvent> discPanelSized_{this, &MainFrame::OnDiscPanelSize};
};
