#pragma once
// MainFrameBase: the main window's layout. The constructor builds the whole
// widget tree (menu, sidebar, error and update drawers, install row, disc
// table panel, board log, status line) and connects the controls to the
// virtual handlers below, whose defaults only let the event go on. MainFrame
// derives from it, overrides the handlers and replaces the placeholder texts.
//
// Threading: like every toolkit window, create, use and destroy it on the
// user-interface thread only.
// Errors: the constructor throws nothing of its own; the handlers never throw.
// Ownership: every member is a non-owning pointer into the toolkit's window
// tree. The toolkit destroys child windows with the frame, and each sizer
// belongs to the window it is set on.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class MainFrameBase : public wxFrame {
public:
    // Id of the File menu's "Open disc folder" item (Ctrl+O).
    static constexpr int kMenuOpenDiscFolder = 5000;
    // Ids of the Help menu's items beside About.
    static constexpr int kMenuReadme = 5001;
    static constexpr int kMenuManual = 5002;

    MainFrameBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                  long style);
    ~MainFrameBase() override;

    MainFrameBase(const MainFrameBase&) = delete;
    MainFrameBase& operator=(const MainFrameBase&) = delete;

protected:
    wxMenuBar* m_menubar = nullptr;
    wxMenu* m_menuFile = nullptr;
    wxMenu* m_menuHelp = nullptr;
    wxBoxSizer* m_frameSizer = nullptr;
    wxScrolled<wxPanel>* m_sideBar = nullptr;
    wxBoxSizer* m_sideBarSizer = nullptr;
    wxPanel* m_sideBarHeader = nullptr;
    wxStaticBitmap* m_sideBarHeaderBitmap = nullptr;
    wxStaticText* m_sideBarHeaderText = nullptr;
    wxStaticLine* m_sideBarLine = nullptr;
    wxPanel* m_sideBarEntries = nullptr;
    wxBoxSizer* m_rightSizer = nullptr;
    wxPanel* m_errorDrawer = nullptr;
    wxStaticBitmap* m_errorExpandBitmap = nullptr;
    wxStaticText* m_errorTitle = nullptr;
    wxButton* m_clearErrorsButton = nullptr;
    wxTextCtrl* m_errorText = nullptr;
    wxPanel* m_updateDrawer = nullptr;
    wxBoxSizer* m_updateDrawerSizer = nullptr;
    wxStaticBitmap* m_updateExpandBitmap = nullptr;
    wxStaticText* m_updateText = nullptr;
    wxButton* m_updateAllButton = nullptr;
    wxPanel* m_installPanel = nullptr;
    wxStaticText* m_installText = nullptr;
    wxGauge* m_installGauge = nullptr;
    wxButton* m_cancelInstallButton = nullptr;
    wxScrolled<wxPanel>* m_discPanel = nullptr;
    wxFlexGridSizer* m_discGrid = nullptr;
    wxPanel* m_discFiller = nullptr;
    wxButton* m_saveChangesButton = nullptr;
    wxButton* m_openDiscFolderButton = nullptr;
    wxPanel* m_buttonSpacer = nullptr;
    wxStaticLine* m_buttonLine = nullptr;
    wxCheckBox* m_showAdvancedCheckBox = nullptr;
    wxPanel* m_deviceLogPanel = nullptr;
    wxTextCtrl* m_deviceLogText = nullptr;
    wxButton* m_copyLogButton = nullptr;
    wxStaticText* m_deviceLogNote = nullptr;
    wxPanel* m_statusPanel = nullptr;
    wxStaticText* m_statusText = nullptr;

    // Handlers; each default calls event.Skip().
    virtual void MainFrameBaseOnClose(wxCloseEvent& event);
    virtual void OnMenuOpen(wxCommandEvent& event);
    virtual void OnErrorExpand(wxMouseEvent& event);
    virtual void OnClearErrors(wxCommandEvent& event);
    virtual void OnExpandLeftClick(wxMouseEvent& event);
    virtual void OnUpdateClicked(wxMouseEvent& event);
    virtual void OnInstallCanceled(wxMouseEvent& event);
    virtual void OnSaveChanges(wxCommandEvent& event);
    virtual void OnOpenDiscFolder(wxCommandEvent& event);
    virtual void OnCheckedShowAdvanced(wxCommandEvent& event);
    virtual void OnCopyLog(wxCommandEvent& event);
    // File > Quit closes the window as its close box does; Help > About,
    // Help > Read me and Help > Manual page.
    virtual void OnMenuQuit(wxCommandEvent& event);
    virtual void OnMenuAbout(wxCommandEvent& event);
    virtual void OnMenuReadme(wxCommandEvent& event);
    virtual void OnMenuManual(wxCommandEvent& event);

private:
    void BuildMenu();
    wxScrolled<wxPanel>* BuildSideBar();
    wxBoxSizer* BuildRightColumn();
    wxPanel* BuildErrorDrawer();
    wxPanel* BuildUpdateDrawer();
    wxPanel* BuildInstallPanel();
    wxScrolled<wxPanel>* BuildDiscPanel();
    wxPanel* BuildDeviceLogPanel();
    wxPanel* BuildStatusPanel();
    // The keyboard's press of "Update all" and "Cancel" (Space, Return, the
    // mnemonic) arrives as a button click; it acts as the mouse button's.
    void OnUpdateActivated(wxCommandEvent& event);
    void OnCancelActivated(wxCommandEvent& event);
    void ConnectEvents();
    void DisconnectEvents();
};
