/*
 * A test sends an event to one of the widgets that OpenFrame makes reachable and then looks in
 * ProbeFrame's list of calls for the handler it arrived at. ProbeFrame's overrides replace the
 * handlers of MainFrameBase without calling them, so a test sees where an event goes and none of
 * the work behind it.
 */
#pragma once
// MainFrameBase opened up for window tests: the widgets are public, and
// ProbeFrame notes which handler each event reached.
#include "ui/MainFrameBase.h"

#include <string>
#include <vector>

namespace korvid_test {

// The using lines change only the access: they name the base's own members and add no state. A
// widget renamed or removed in MainFrameBase stops this class from compiling, and a new one has to
// be listed here if it is protected there and a test needs it.
class OpenFrame : public MainFrameBase {
public:
    // Everything but the parent is fixed, so each window starts with the same title, style and
    // size of 1000 by 450.
    explicit OpenFrame(wxWindow* parent = nullptr)
        : MainFrameBase(parent, wxID_ANY, "Korvid Manager", wxDefaultPosition, wxSize(1000, 450),
                        wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL) {}

    using MainFrameBase::m_buttonLine;
    using MainFrameBase::m_buttonSpacer;
    using MainFrameBase::m_cancelInstallButton;
    using MainFrameBase::m_clearErrorsButton;
    using MainFrameBase::m_copyLogButton;
    using MainFrameBase::m_deviceLogNote;
    using MainFrameBase::m_deviceLogPanel;
    using MainFrameBase::m_deviceLogText;
    using MainFrameBase::m_discFiller;
    using MainFrameBase::m_discGrid;
    using MainFrameBase::m_discPanel;
    using MainFrameBase::m_errorDrawer;
    using MainFrameBase::m_errorExpandBitmap;
    using MainFrameBase::m_errorText;
    using MainFrameBase::m_errorTitle;
    using MainFrameBase::m_frameSizer;
    using MainFrameBase::m_installGauge;
    using MainFrameBase::m_installPanel;
    using MainFrameBase::m_installText;
    using MainFrameBase::m_menubar;
    using MainFrameBase::m_menuFile;
    using MainFrameBase::m_openDiscFolderButton;
    using MainFrameBase::m_rightSizer;
    using MainFrameBase::m_saveChangesButton;
    using MainFrameBase::m_showAdvancedCheckBox;
    using MainFrameBase::m_sideBar;
    using MainFrameBase::m_sideBarEntries;
    using MainFrameBase::m_sideBarHeader;
    using MainFrameBase::m_sideBarHeaderBitmap;
    using MainFrameBase::m_sideBarHeaderText;
    using MainFrameBase::m_sideBarLine;
    using MainFrameBase::m_sideBarSizer;
    using MainFrameBase::m_statusPanel;
    using MainFrameBase::m_statusText;
    using MainFrameBase::m_updateAllButton;
    using MainFrameBase::m_updateDrawer;
    using MainFrameBase::m_updateDrawerSizer;
    using MainFrameBase::m_updateExpandBitmap;
    using MainFrameBase::m_updateText;
};

class ProbeFrame : public OpenFrame {
public:
    // Handler names in the order the events arrived, one entry per call. Nothing here empties the
    // list, so a test that sends several events has to clear it or expect the earlier names too.
    std::vector<std::string> calls;

protected:
    // The text passed to Note() is what tests compare with, so it has to match the method's name.
    // Thanks to override, a changed signature in the base is a compile error and not a handler
    // that is silently never reached.
    void MainFrameBaseOnClose(wxCloseEvent& e) override { Note("MainFrameBaseOnClose", e); }
    void OnMenuOpen(wxCommandEvent& e) override { Note("OnMenuOpen", e); }
    void OnErrorExpand(wxMouseEvent& e) override { Note("OnErrorExpand", e); }
    void OnClearErrors(wxCommandEvent& e) override { Note("OnClearErrors", e); }
    void OnExpandLeftClick(wxMouseEvent& e) override { Note("OnExpandLeftClick", e); }
    // This handler and the one for cancelling an install take mouse events, unlike those for the
    // other buttons, so a command event does not fit them.
    void OnUpdateClicked(wxMouseEvent& e) override { Note("OnUpdateClicked", e); }
    void OnInstallCanceled(wxMouseEvent& e) override { Note("OnInstallCanceled", e); }
    void OnSaveChanges(wxCommandEvent& e) override { Note("OnSaveChanges", e); }
    void OnOpenDiscFolder(wxCommandEvent& e) override { Note("OnOpenDiscFolder", e); }
    void OnCheckedShowAdvanced(wxCommandEvent& e) override { Note("OnCheckedShowAdvanced", e); }
    void OnCopyLog(wxCommandEvent& e) override { Note("OnCopyLog", e); }

private:
    // The close request is passed on, so that the frame really goes away.
    void Note(const char* name, wxEvent& e) {
        calls.emplace_back(name);
        // Without Skip() the close event would count as handled, and the default handling of
        // wxWidgets, which destroys the frame, would not run. Other events are not skipped, so
        // their handling ends here.
        if (e.GetEventType() == wxEVT_CLOSE_WINDOW) {
            e.Skip();
        }
    }
};

}  // namespace korvid_test
