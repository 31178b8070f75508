/*
 * Creates the main window's widgets, arranges them in nested sizers and ties their events to
 * virtual handlers. Each panel builder stores the widgets needed later in members, fits its panel
 * and returns it, and the caller places it in the next sizer up. The events are bound last,
 * because binding goes through those members, and the destructor unbinds them while the widgets
 * still exist. Keyboard presses of two buttons are turned into mouse events, so one handler serves
 * both ways of pressing.
 */
#include "ui/MainFrameBase.h"

#include "ui/ui_gauge.h"
#include "ui/ui_shell.h"

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

namespace {

// The colour is looked up at the moment of the call: a panel keeps the value it was given until
// someone sets its background again.
wxColour SystemColour(wxSystemColour which) { return wxSystemSettings::GetColour(which); }

// wxTAB_TRAVERSAL lets the Tab key move between the controls inside the panel. The parent window
// owns the result, so callers keep the pointer but never delete it.
wxPanel* NewPanel(wxWindow* parent, wxSystemColour background) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(SystemColour(background));
    return panel;
}

wxStaticText* NewText(wxWindow* parent, const wxString& label) {
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    // A negative width turns wrapping off, so the label breaks only at line feeds of its own.
    text->Wrap(-1);
    return text;
}

// Without an image the widget can already take its place in a sizer and have events bound to it.
// Once an image is set its size changes, and the sizer has to be laid out again.
wxStaticBitmap* NewEmptyBitmap(wxWindow* parent) { return new wxStaticBitmap(parent, wxID_ANY, wxNullBitmap); }

// A panel is laid out and sized to its sizer before its parent's sizer sees
// it, so the parent starts from the panel's real minimum size.
void SetAndFit(wxWindow* window, wxSizer* sizer) {
    // From here on the window owns the sizer. Its items must already have been added, because the
    // fit below measures only what the sizer holds at that time.
    window->SetSizer(sizer);
    window->Layout();
    sizer->Fit(window);
}

wxScrolled<wxPanel>* NewScrolledPanel(wxWindow* parent) {
    auto* panel = new wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    // One scroll step is 5 pixels, so content 300 pixels high makes 60 steps. A rate of zero would
    // switch scrolling off in that direction.
    panel->SetScrollRate(5, 5);
    panel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_3DLIGHT));
    return panel;
}

}  // namespace

MainFrameBase::MainFrameBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    // The frame cannot be made smaller than 900 by 450; wxDefaultSize as the second argument
    // leaves the largest size open.
    SetSizeHints(wxSize(900, 450), wxDefaultSize);
    BuildMenu();

    m_frameSizer = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 0 keeps the sidebar at its own width while the right column, with proportion 1,
    // takes the rest. In a client area 1000 pixels wide the sidebar gets 200 plus a 1 pixel border
    // on either side, and the right column 798.
    columns->Add(BuildSideBar(), 0, wxEXPAND | wxALL, 1);
    // A border applies only to the sides named in the flags. With wxEXPAND alone the 5 adds no
    // space, here and in the other calls of this form.
    columns->Add(BuildRightColumn(), 1, wxEXPAND, 5);
    m_frameSizer->Add(columns, 1, wxEXPAND, 5);
    m_frameSizer->Add(BuildStatusPanel(), 0, wxEXPAND | wxALL, 0);

    // Unlike the panels, the frame is laid out without being fitted, so it keeps the size passed
    // to the constructor.
    SetSizer(m_frameSizer);
    Layout();
    // Centring moves the frame, so it takes precedence over the position passed in.
    Centre(wxBOTH);
    // Has to follow the build functions: it dereferences the widget pointers they fill in, which
    // are null before.
    ConnectEvents();
}

MainFrameBase::~MainFrameBase() {
    // The children outlive this part of the object; no event of theirs may
    // reach a handler of an object that is half destroyed.
    DisconnectEvents();
}

void MainFrameBase::BuildMenu() {
    m_menubar = new wxMenuBar(0);
    m_menuFile = new wxMenu();
    // The part of the label after the tab is the shortcut. The toolkit turns it into the same menu
    // event as a click, so both arrive under kMenuOpenDiscFolder.
    m_menuFile->Append(
        new wxMenuItem(m_menuFile, kMenuOpenDiscFolder, "&Open disc folder\tCtrl-O", wxEmptyString, wxITEM_NORMAL));
    m_menuFile->AppendSeparator();
    // The stock ids wxID_EXIT and wxID_ABOUT let the toolkit put these items where the platform
    // expects them, on macOS in the application menu.
    m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_EXIT, ui_quit_menu_label(), wxEmptyString, wxITEM_NORMAL));
    m_menubar->Append(m_menuFile, "File");

    m_menuHelp = new wxMenu();
    m_menuHelp->Append(new wxMenuItem(m_menuHelp, kMenuReadme, "&Read me", wxEmptyString, wxITEM_NORMAL));
    m_menuHelp->Append(new wxMenuItem(m_menuHelp, kMenuManual, "&Manual page", wxEmptyString, wxITEM_NORMAL));
    m_menuHelp->AppendSeparator();
    m_menuHelp->Append(new wxMenuItem(m_menuHelp, wxID_ABOUT, "&About Korvid Manager", wxEmptyString, wxITEM_NORMAL));
    m_menubar->Append(m_menuHelp, "Help");
    // Hands the bar, and the menus appended to it, over to the frame, which deletes them.
    SetMenuBar(m_menubar);
}

wxScrolled<wxPanel>* MainFrameBase::BuildSideBar() {
    m_sideBar = NewScrolledPanel(this);
    // The window's minimum serves the frame's sizer and the sizer's own minimum below serves the
    // layout inside the scrolled area; a change of width belongs in both. The height of -1 stays
    // open.
    m_sideBar->SetMinSize(wxSize(200, -1));

    m_sideBarSizer = new wxBoxSizer(wxVERTICAL);
    m_sideBarSizer->SetMinSize(wxSize(200, -1));

    m_sideBarHeader = NewPanel(m_sideBar, wxSYS_COLOUR_HIGHLIGHT);
    auto* headerSizer = new wxBoxSizer(wxVERTICAL);
    m_sideBarHeaderBitmap = NewEmptyBitmap(m_sideBarHeader);
    headerSizer->Add(m_sideBarHeaderBitmap, 0, wxALIGN_CENTER | wxALL, 5);
    m_sideBarHeaderText = NewText(m_sideBarHeader, "Dragon's Lair, Space Ace");
    headerSizer->Add(m_sideBarHeaderText, 0, wxALIGN_CENTER | wxALL, 5);
    SetAndFit(m_sideBarHeader, headerSizer);
    m_sideBarSizer->Add(m_sideBarHeader, 0, wxEXPAND | wxALL, 5);

    m_sideBarLine = new wxStaticLine(m_sideBar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    m_sideBarSizer->Add(m_sideBarLine, 0, wxEXPAND | wxALL, 5);

    // Starts without children or a sizer. Proportion 1 gives it the height left under the header
    // and the line.
    m_sideBarEntries = new wxPanel(m_sideBar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_sideBarSizer->Add(m_sideBarEntries, 1, wxEXPAND | wxALL, 5);

    SetAndFit(m_sideBar, m_sideBarSizer);
    return m_sideBar;
}

wxBoxSizer* MainFrameBase::BuildRightColumn() {
    m_rightSizer = new wxBoxSizer(wxVERTICAL);
    // The two drawers and the install row have proportion 0 and take only the height they need,
    // while the disc panel and the board log share the rest equally where their minimum sizes
    // allow: 400 pixels left over make 200 each. A hidden panel takes no space, but its height is
    // passed on only when this sizer is laid out again. Leaving out wxBOTTOM keeps the stacked
    // rows 5 pixels apart instead of 10.
    m_rightSizer->Add(BuildErrorDrawer(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    m_rightSizer->Add(BuildUpdateDrawer(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    m_rightSizer->Add(BuildInstallPanel(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    m_rightSizer->Add(BuildDiscPanel(), 1, wxEXPAND | wxALL, 5);
    m_rightSizer->Add(BuildDeviceLogPanel(), 1, wxEXPAND | wxALL, 5);
    return m_rightSizer;
}

wxPanel* MainFrameBase::BuildErrorDrawer() {
    m_errorDrawer = NewPanel(this, wxSYS_COLOUR_3DLIGHT);
    auto* drawerSizer = new wxBoxSizer(wxVERTICAL);

    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    m_errorExpandBitmap = NewEmptyBitmap(m_errorDrawer);
    titleRow->Add(m_errorExpandBitmap, 0, wxALL, 5);
    // Proportion 1 on the title pushes the button to the right edge of the row.
    m_errorTitle = NewText(m_errorDrawer, "Errors");
    // Texts beside a button sit on the button's centre line, not at its top.
    titleRow->Add(m_errorTitle, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_clearErrorsButton = new wxButton(m_errorDrawer, wxID_ANY, "Clear");
    titleRow->Add(m_clearErrorsButton, 0, wxALL, 5);
    drawerSizer->Add(titleRow, 0, wxEXPAND, 5);

    m_errorText = new wxTextCtrl(m_errorDrawer, wxID_ANY, "errors", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    // A few lines at a time, and room for the list's scroll bar: some
    // desktops cannot fit one into the box's default height.
    m_errorText->SetMinSize(wxSize(-1, m_errorText->GetCharHeight() * 5 + 12));
    drawerSizer->Add(m_errorText, 0, wxEXPAND | wxALL, 5);

    SetAndFit(m_errorDrawer, drawerSizer);
    return m_errorDrawer;
}

wxPanel* MainFrameBase::BuildUpdateDrawer() {
    m_updateDrawer = NewPanel(this, wxSYS_COLOUR_3DLIGHT);
    // Kept in a member, unlike the row sizers of the other panels, so that derived code can lay
    // this drawer out again by itself.
    m_updateDrawerSizer = new wxBoxSizer(wxHORIZONTAL);

    m_updateExpandBitmap = NewEmptyBitmap(m_updateDrawer);
    m_updateDrawerSizer->Add(m_updateExpandBitmap, 0, wxALL, 5);
    m_updateText = NewText(m_updateDrawer, "2 update(s) are available");
    m_updateDrawerSizer->Add(m_updateText, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The mnemonic (Alt+U) reaches the button from anywhere in the window.
    m_updateAllButton = new wxButton(m_updateDrawer, wxID_ANY, "&Update all");
    m_updateDrawerSizer->Add(m_updateAllButton, 0, wxALL, 5);

    SetAndFit(m_updateDrawer, m_updateDrawerSizer);
    return m_updateDrawer;
}

wxPanel* MainFrameBase::BuildInstallPanel() {
    m_installPanel = NewPanel(this, wxSYS_COLOUR_3DLIGHT);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);

    m_installText = NewText(m_installPanel, "Installing");
    m_installText->SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                  wxFONTWEIGHT_NORMAL, false, wxEmptyString));
    rowSizer->Add(m_installText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The range is 100, so values passed to SetValue must lie between 0 and 100.
    m_installGauge = new wxGauge(m_installPanel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    m_installGauge->SetValue(0);
    // Some desktop themes draw a progress bar a few pixels thin; it gets the
    // height of a line of text, as the toolkit's other platforms draw it.
    ui_make_gauge_line_high(m_installGauge);
    rowSizer->Add(m_installGauge, 1, wxALIGN_CENTER | wxALL, 0);

    m_cancelInstallButton = new wxButton(m_installPanel, wxID_ANY, "&Cancel");
    rowSizer->Add(m_cancelInstallButton, 0, wxALL, 5);

    SetAndFit(m_installPanel, rowSizer);
    return m_installPanel;
}

wxScrolled<wxPanel>* MainFrameBase::BuildDiscPanel() {
    m_discPanel = NewScrolledPanel(this);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    // Zero rows means the grid adds rows as items arrive, five to a row: 11 items make 3 rows.
    // Items fill the cells from left to right, so a row that lacks one shifts everything after it.
    m_discGrid = new wxFlexGridSizer(0, 5, 0, 0);
    // Columns count from 0, so the last of the five takes the spare width.
    m_discGrid->AddGrowableCol(4, 0);
    panelSizer->Add(m_discGrid, 0, wxEXPAND, 0);

    // Fills the height between the last grid row and the buttons, which keeps the buttons at the
    // bottom when the table is short.
    m_discFiller = NewPanel(m_discPanel, wxSYS_COLOUR_WINDOW);
    panelSizer->Add(m_discFiller, 1, wxEXPAND | wxALL, 0);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_saveChangesButton = new wxButton(m_discPanel, wxID_ANY, "Save changes");
    // A disabled button sends no click, so OnSaveChanges cannot be reached through it until other
    // code enables it.
    m_saveChangesButton->Enable(false);
    m_saveChangesButton->SetToolTip("This will save any changes that you've made.");
    buttonRow->Add(m_saveChangesButton, 0, wxALL, 5);

    m_openDiscFolderButton = new wxButton(m_discPanel, wxID_ANY, "Open disc folder");
    m_openDiscFolderButton->SetToolTip("This will open the folder where the disc image files are stored.");
    buttonRow->Add(m_openDiscFolderButton, 0, wxALL, 5);

    // An empty panel that takes the spare width and so pushes the line and the check box to the
    // right edge.
    m_buttonSpacer = new wxPanel(m_discPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    buttonRow->Add(m_buttonSpacer, 1, wxEXPAND | wxALL, 5);

    m_buttonLine = new wxStaticLine(m_discPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    buttonRow->Add(m_buttonLine, 0, wxEXPAND | wxALL, 5);

    m_showAdvancedCheckBox = new wxCheckBox(m_discPanel, wxID_ANY, "Show advanced options");
    buttonRow->Add(m_showAdvancedCheckBox, 0, wxEXPAND | wxALL, 5);
    panelSizer->Add(buttonRow, 0, wxEXPAND, 5);

    SetAndFit(m_discPanel, panelSizer);
    return m_discPanel;
}

wxPanel* MainFrameBase::BuildDeviceLogPanel() {
    m_deviceLogPanel = NewPanel(this, wxSYS_COLOUR_3DLIGHT);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    // wxTE_READONLY stops typing only; code can still append, replace and remove text, and the
    // user can select it.
    m_deviceLogText = new wxTextCtrl(m_deviceLogPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_MULTILINE | wxTE_READONLY);
    panelSizer->Add(m_deviceLogText, 1, wxEXPAND | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_copyLogButton = new wxButton(m_deviceLogPanel, wxID_ANY, "Copy log");
    buttonRow->Add(m_copyLogButton, 0, wxALL, 5);
    m_deviceLogNote = NewText(m_deviceLogPanel, "NOTE: Viewing this log may affect Korvid's performance.");
    buttonRow->Add(m_deviceLogNote, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    panelSizer->Add(buttonRow, 0, wxEXPAND, 5);

    SetAndFit(m_deviceLogPanel, panelSizer);
    return m_deviceLogPanel;
}

// An ordinary panel below both columns, not the toolkit's own status bar, so the frame's status
// text calls do not reach it.
wxPanel* MainFrameBase::BuildStatusPanel() {
    m_statusPanel = NewPanel(this, wxSYS_COLOUR_3DLIGHT);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    m_statusText = NewText(m_statusPanel, "Put some schlop here");
    rowSizer->Add(m_statusText, 0, wxALL, 5);
    SetAndFit(m_statusPanel, rowSizer);
    return m_statusPanel;
}

// The handlers are bound through pointers to virtual methods, so an override in a derived class is
// the one that runs. Mouse events do not travel up to the parent as command events do, which is
// why those of the bitmaps and buttons are bound on the widgets themselves. Each line here needs
// its counterpart in DisconnectEvents.
void MainFrameBase::ConnectEvents() {
    Bind(wxEVT_CLOSE_WINDOW, &MainFrameBase::MainFrameBaseOnClose, this);
    Bind(wxEVT_MENU, &MainFrameBase::OnMenuOpen, this, kMenuOpenDiscFolder);
    m_errorExpandBitmap->Bind(wxEVT_LEFT_DOWN, &MainFrameBase::OnErrorExpand, this);
    m_clearErrorsButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnClearErrors, this);
    m_updateExpandBitmap->Bind(wxEVT_LEFT_DOWN, &MainFrameBase::OnExpandLeftClick, this);
    // "Update all" and "Cancel" act when the mouse button goes down, not on a
    // completed click.
    m_updateAllButton->Bind(wxEVT_LEFT_DOWN, &MainFrameBase::OnUpdateClicked, this);
    m_cancelInstallButton->Bind(wxEVT_LEFT_DOWN, &MainFrameBase::OnInstallCanceled, this);
    // A mouse press handled above never becomes a click, so these come from
    // the keyboard alone.
    m_updateAllButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnUpdateActivated, this);
    m_cancelInstallButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnCancelActivated, this);
    Bind(wxEVT_MENU, &MainFrameBase::OnMenuQuit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &MainFrameBase::OnMenuAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &MainFrameBase::OnMenuReadme, this, kMenuReadme);
    Bind(wxEVT_MENU, &MainFrameBase::OnMenuManual, this, kMenuManual);
    m_saveChangesButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnSaveChanges, this);
    m_openDiscFolderButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnOpenDiscFolder, this);
    m_showAdvancedCheckBox->Bind(wxEVT_CHECKBOX, &MainFrameBase::OnCheckedShowAdvanced, this);
    m_copyLogButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnCopyLog, this);
}

// Unbind removes a binding only if event type, method, object and id match those given to Bind, so
// a line changed in one function has to be changed in the other.
void MainFrameBase::DisconnectEvents() {
    Unbind(wxEVT_CLOSE_WINDOW, &MainFrameBase::MainFrameBaseOnClose, this);
    Unbind(wxEVT_MENU, &MainFrameBase::OnMenuOpen, this, kMenuOpenDiscFolder);
    m_errorExpandBitmap->Unbind(wxEVT_LEFT_DOWN, &MainFrameBase::OnErrorExpand, this);
    m_clearErrorsButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnClearErrors, this);
    m_updateExpandBitmap->Unbind(wxEVT_LEFT_DOWN, &MainFrameBase::OnExpandLeftClick, this);
    m_updateAllButton->Unbind(wxEVT_LEFT_DOWN, &MainFrameBase::OnUpdateClicked, this);
    m_cancelInstallButton->Unbind(wxEVT_LEFT_DOWN, &MainFrameBase::OnInstallCanceled, this);
    m_updateAllButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnUpdateActivated, this);
    m_cancelInstallButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnCancelActivated, this);
    Unbind(wxEVT_MENU, &MainFrameBase::OnMenuQuit, this, wxID_EXIT);
    Unbind(wxEVT_MENU, &MainFrameBase::OnMenuAbout, this, wxID_ABOUT);
    Unbind(wxEVT_MENU, &MainFrameBase::OnMenuReadme, this, kMenuReadme);
    Unbind(wxEVT_MENU, &MainFrameBase::OnMenuManual, this, kMenuManual);
    m_saveChangesButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnSaveChanges, this);
    m_openDiscFolderButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnOpenDiscFolder, this);
    m_showAdvancedCheckBox->Unbind(wxEVT_CHECKBOX, &MainFrameBase::OnCheckedShowAdvanced, this);
    m_copyLogButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnCopyLog, this);
}

// Skipping passes the close event on to the toolkit's default handler, which destroys the window.
// An override that neither skips the event nor destroys the window keeps it open.
void MainFrameBase::MainFrameBaseOnClose(wxCloseEvent& event) { event.Skip(); }
void MainFrameBase::OnMenuOpen(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnErrorExpand(wxMouseEvent& event) { event.Skip(); }
void MainFrameBase::OnClearErrors(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnExpandLeftClick(wxMouseEvent& event) { event.Skip(); }
void MainFrameBase::OnUpdateClicked(wxMouseEvent& event) { event.Skip(); }
void MainFrameBase::OnInstallCanceled(wxMouseEvent& event) { event.Skip(); }
void MainFrameBase::OnSaveChanges(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnOpenDiscFolder(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnCheckedShowAdvanced(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnCopyLog(wxCommandEvent& event) { event.Skip(); }
// Closing asks what closing by the window's close box asks.
void MainFrameBase::OnMenuQuit(wxCommandEvent&) { Close(false); }
void MainFrameBase::OnMenuAbout(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnMenuReadme(wxCommandEvent& event) { event.Skip(); }
void MainFrameBase::OnMenuManual(wxCommandEvent& event) { event.Skip(); }

// Calls the handler directly instead of sending the event through the queue, so a Skip() in there
// marks only this local event. Apart from its type and source the event holds default values, so
// the handler must not rely on the pointer's position.
void MainFrameBase::OnUpdateActivated(wxCommandEvent&) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(m_updateAllButton);
    OnUpdateClicked(down);
}

void MainFrameBase::OnCancelActivated(wxCommandEvent&) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    // Names the button as the source, as a real press would, for a handler that asks where the
    // event came from.
    down.SetEventObject(m_cancelInstallButton);
    OnInstallCanceled(down);
}
