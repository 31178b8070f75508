/*
 * Checks the main window's layout as it is built: size, menu, labels, widget tree, placement, and
 * the wiring from each control to its handler. Most tests work on a fresh ProbeFrame, whose calls
 * list names the handlers that ran; the last one uses an OpenFrame to see that events pass through
 * unhandled. Tests of geometry show the frame and pump events first, because sizes and positions
 * settle only then, while the others read the widgets right after construction. Control events are
 * made by hand and given to the widget directly, so the wiring is tested without real mouse or
 * keyboard input.
 */
#include "ui/MainFrameBase.h"

#include "ProbeFrame.h"
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvid_test::OpenFrame;
using korvid_test::ProbeFrame;

// The buffer utf8_str() returns is a temporary that lives to the end of the full expression, so
// its bytes are copied into the string in time.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

wxColour System(wxSystemColour which) { return wxSystemSettings::GetColour(which); }

// Gives each test its own frame. A frame can also be destroyed by the test itself, by closing it,
// so the raw pointer is paired with a weak reference that turns null when the frame goes.
class MainFrameBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new ProbeFrame;
        ref_ = frame_;
    }

    void TearDown() override {
        // After a test that closed the frame, frame_ dangles and a second delete would be
        // undefined behaviour; the weak reference tells the two cases apart.
        if (ref_) {
            delete frame_;
        }
        // Lets events that are still queued run before the next test builds its frame.
        korvid_test::PumpEvents();
    }

    // Showing a window is asynchronous, so this waits until the frame is on screen and then pumps
    // once more for the size and layout events that follow. The result of the wait is not checked;
    // after a timeout the caller's own expectations have to tell.
    void ShowAndSettle() {
        frame_->Show();
        frame_->Raise();
        korvid_test::PumpEventsUntil([&] { return frame_->IsShownOnScreen(); });
        korvid_test::PumpEvents();
    }

    ProbeFrame* frame_ = nullptr;
    wxWeakRef<ProbeFrame> ref_;
};

TEST_F(MainFrameBaseTest, FrameOpensAtItsSizeCentredAndKeepsItsMinimum) {
    ShowAndSettle();
    EXPECT_EQ(Utf8(frame_->GetTitle()), "Korvid Manager");
    EXPECT_EQ(frame_->GetMinSize(), wxSize(900, 450));
    // wxDefaultSize as the maximum means that no upper limit is set.
    EXPECT_EQ(frame_->GetMaxSize(), wxDefaultSize);
    EXPECT_EQ(frame_->GetSize(), wxSize(1000, 450));

    const wxRect area = wxDisplay(frame_).GetClientArea();
    // On a display too small for the 1000 by 450 frame, its position says nothing about centring,
    // so the check is left out there. The tolerance of one pixel allows for rounding when sizes
    // are halved.
    if (area.width >= 1000 && area.height >= 450) {
        const wxRect rect = frame_->GetRect();
        EXPECT_NEAR(rect.x + rect.width / 2, area.x + area.width / 2, 1);
        EXPECT_NEAR(rect.y + rect.height / 2, area.y + area.height / 2, 1);
    }

    // Asks for less than the minimum in both directions; the minimum has to win.
    frame_->SetSize(600, 300);
    korvid_test::PumpEvents();
    EXPECT_GE(frame_->GetSize().x, 900);
    EXPECT_GE(frame_->GetSize().y, 450);
}

TEST_F(MainFrameBaseTest, FileMenuHoldsOpenDiscFolderWithCtrlO) {
    ASSERT_EQ(frame_->GetMenuBar(), frame_->m_menubar);
    // File, then Help.
    ASSERT_EQ(frame_->m_menubar->GetMenuCount(), 2u);
    EXPECT_EQ(frame_->m_menubar->GetMenu(0), frame_->m_menuFile);
    EXPECT_EQ(Utf8(frame_->m_menubar->GetMenuLabelText(0)), "File");

    // "Open disc folder", a separator, "Quit".
    ASSERT_EQ(frame_->m_menuFile->GetMenuItemCount(), 3u);
    // A separator counts as an item, so "Quit" is at position 2, not 1.
    EXPECT_EQ(frame_->m_menuFile->FindItemByPosition(2)->GetId(), wxID_EXIT);
    const wxMenuItem* item = frame_->m_menuFile->FindItemByPosition(0);
    // The id is compared with the literal number as well as with the constant, so a changed
    // constant fails here instead of passing unnoticed.
    EXPECT_EQ(item->GetId(), 5000);
    EXPECT_EQ(item->GetId(), MainFrameBase::kMenuOpenDiscFolder);
    EXPECT_EQ(Utf8(item->GetItemLabelText()), "Open disc folder");
    EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    EXPECT_TRUE(item->IsEnabled());

    // GetAccel() returns a new object that the caller owns, or null if the item has no shortcut;
    // hence the smart pointer and the assertion before it is used.
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(accel->GetKeyCode(), 'O');
}

TEST_F(MainFrameBaseTest, PlaceholderTextsAndButtonsReadAsDesigned) {
    struct Label {
        const char* name;
        wxWindow* window;
        const char* text;
    };
    const Label labels[] = {
        {"sidebar header", frame_->m_sideBarHeaderText, "Dragon's Lair, Space Ace"},
        {"error title", frame_->m_errorTitle, "Errors"},
        {"clear", frame_->m_clearErrorsButton, "Clear"},
        {"update text", frame_->m_updateText, "2 update(s) are available"},
        {"update all", frame_->m_updateAllButton, "Update all"},
        {"installing", frame_->m_installText, "Installing"},
        {"cancel", frame_->m_cancelInstallButton, "Cancel"},
        {"save", frame_->m_saveChangesButton, "Save changes"},
        {"open folder", frame_->m_openDiscFolderButton, "Open disc folder"},
        {"advanced", frame_->m_showAdvancedCheckBox, "Show advanced options"},
        {"copy log", frame_->m_copyLogButton, "Copy log"},
        {"log note", frame_->m_deviceLogNote, "NOTE: Viewing this log may affect Korvid's performance."},
        {"status", frame_->m_statusText, "Put some schlop here"},
    };
    // The trace adds the row's name to a failure message, which would otherwise show only the
    // loop's line.
    for (const Label& l : labels) {
        SCOPED_TRACE(l.name);
        // Without the mnemonic markers ("&Update all" answers Alt+U).
        EXPECT_EQ(Utf8(wxControl::RemoveMnemonics(l.window->GetLabel())), l.text);
    }

    EXPECT_EQ(Utf8(frame_->m_errorText->GetValue()), "errors");
    EXPECT_TRUE(frame_->m_errorText->IsMultiLine());
    EXPECT_FALSE(frame_->m_errorText->IsEditable());
    EXPECT_TRUE(frame_->m_errorText->HasFlag(wxTE_WORDWRAP));
    EXPECT_TRUE(frame_->m_deviceLogText->GetValue().empty());
    EXPECT_TRUE(frame_->m_deviceLogText->IsMultiLine());
    EXPECT_FALSE(frame_->m_deviceLogText->IsEditable());

    // Nothing has been changed yet, so there is nothing to save, while the folder can be opened
    // from the start.
    EXPECT_FALSE(frame_->m_saveChangesButton->IsEnabled());
    EXPECT_TRUE(frame_->m_openDiscFolderButton->IsEnabled());
    EXPECT_FALSE(frame_->m_showAdvancedCheckBox->GetValue());
    EXPECT_EQ(Utf8(frame_->m_saveChangesButton->GetToolTipText()), "This will save any changes that you've made.");
    EXPECT_EQ(Utf8(frame_->m_openDiscFolderButton->GetToolTipText()),
              "This will open the folder where the disc image files are stored.");

    EXPECT_EQ(frame_->m_installGauge->GetRange(), 100);
    EXPECT_EQ(frame_->m_installGauge->GetValue(), 0);
    // The layout leaves these pictures empty; an invalid bitmap is the expected state here.
    EXPECT_FALSE(frame_->m_sideBarHeaderBitmap->GetBitmap().IsOk());
    EXPECT_FALSE(frame_->m_errorExpandBitmap->GetBitmap().IsOk());
    EXPECT_FALSE(frame_->m_updateExpandBitmap->GetBitmap().IsOk());

    // The size is compared with the toolkit's normal font rather than a fixed number, since that
    // size depends on the platform.
    const wxFont font = frame_->m_installText->GetFont();
    EXPECT_EQ(font.GetPointSize(), wxNORMAL_FONT->GetPointSize());
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_FALSE(font.GetUnderlined());
}

TEST_F(MainFrameBaseTest, WidgetTreeNestsAndColoursAsDesigned) {
    // One expected window with its direct parent and, where the layout sets one, its background
    // colour.
    struct Node {
        const char* name;
        wxWindow* window;
        wxWindow* parent;
        wxSystemColour background;  // wxSYS_COLOUR_MAX: left at the toolkit's default
    };
    auto* f = frame_;
    const Node nodes[] = {
        {"sidebar", f->m_sideBar, f, wxSYS_COLOUR_3DLIGHT},
        {"sidebar header", f->m_sideBarHeader, f->m_sideBar, wxSYS_COLOUR_HIGHLIGHT},
        {"sidebar header bitmap", f->m_sideBarHeaderBitmap, f->m_sideBarHeader, wxSYS_COLOUR_MAX},
        {"sidebar header text", f->m_sideBarHeaderText, f->m_sideBarHeader, wxSYS_COLOUR_MAX},
        {"sidebar line", f->m_sideBarLine, f->m_sideBar, wxSYS_COLOUR_MAX},
        {"sidebar entries", f->m_sideBarEntries, f->m_sideBar, wxSYS_COLOUR_MAX},
        {"error drawer", f->m_errorDrawer, f, wxSYS_COLOUR_3DLIGHT},
        {"error bitmap", f->m_errorExpandBitmap, f->m_errorDrawer, wxSYS_COLOUR_MAX},
        {"error text", f->m_errorText, f->m_errorDrawer, wxSYS_COLOUR_MAX},
        {"update drawer", f->m_updateDrawer, f, wxSYS_COLOUR_3DLIGHT},
        {"update all", f->m_updateAllButton, f->m_updateDrawer, wxSYS_COLOUR_MAX},
        {"install row", f->m_installPanel, f, wxSYS_COLOUR_3DLIGHT},
        {"install gauge", f->m_installGauge, f->m_installPanel, wxSYS_COLOUR_MAX},
        {"disc panel", f->m_discPanel, f, wxSYS_COLOUR_3DLIGHT},
        {"disc filler", f->m_discFiller, f->m_discPanel, wxSYS_COLOUR_WINDOW},
        {"save", f->m_saveChangesButton, f->m_discPanel, wxSYS_COLOUR_MAX},
        {"button spacer", f->m_buttonSpacer, f->m_discPanel, wxSYS_COLOUR_MAX},
        {"button line", f->m_buttonLine, f->m_discPanel, wxSYS_COLOUR_MAX},
        {"advanced", f->m_showAdvancedCheckBox, f->m_discPanel, wxSYS_COLOUR_MAX},
        {"board log", f->m_deviceLogPanel, f, wxSYS_COLOUR_3DLIGHT},
        {"board log text", f->m_deviceLogText, f->m_deviceLogPanel, wxSYS_COLOUR_MAX},
        {"board log note", f->m_deviceLogNote, f->m_deviceLogPanel, wxSYS_COLOUR_MAX},
        {"status", f->m_statusPanel, f, wxSYS_COLOUR_3DLIGHT},
        {"status text", f->m_statusText, f->m_statusPanel, wxSYS_COLOUR_MAX},
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.name);
        // An assertion rather than an expectation: a null window ends the test here, before the
        // lines below use the pointer.
        ASSERT_NE(n.window, nullptr);
        EXPECT_EQ(n.window->GetParent(), n.parent);
        // Everything is shown at first; the window's behaviour hides what it must.
        EXPECT_TRUE(n.window->IsShown());
        // wxSYS_COLOUR_MAX is only a marker in this table, not a colour that could be looked up.
        if (n.background != wxSYS_COLOUR_MAX) {
            EXPECT_EQ(n.window->GetBackgroundColour(), System(n.background));
        }
    }

    EXPECT_EQ(f->GetSizer(), f->m_frameSizer);
    EXPECT_EQ(f->m_sideBar->GetSizer(), f->m_sideBarSizer);
    EXPECT_EQ(f->m_updateDrawer->GetSizer(), f->m_updateDrawerSizer);
    // Asks the grid for its window rather than the panel for its sizer, so the check also holds
    // for a grid nested inside another sizer.
    EXPECT_EQ(f->m_discGrid->GetContainingWindow(), f->m_discPanel);
    EXPECT_EQ(f->m_discGrid->GetCols(), 5);
    // Columns count from 0, so 4 is the last of the five; it takes up spare width.
    EXPECT_TRUE(f->m_discGrid->IsColGrowable(4));
    EXPECT_TRUE(f->m_sideBar->HasFlag(wxVSCROLL));
    EXPECT_TRUE(f->m_discPanel->HasFlag(wxVSCROLL));
    EXPECT_FALSE(f->m_sideBarLine->IsVertical());
    EXPECT_TRUE(f->m_buttonLine->IsVertical());

    // The right-hand column stacks its areas top to bottom in this order.
    const wxWindow* column[] = {f->m_errorDrawer, f->m_updateDrawer, f->m_installPanel, f->m_discPanel,
                                f->m_deviceLogPanel};
    // Ends the test on a wrong count, so the loop below never asks for an item that is not there.
    ASSERT_EQ(f->m_rightSizer->GetItemCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->m_rightSizer->GetItem(i)->GetWindow(), column[i]);
    }
}

TEST_F(MainFrameBaseTest, AreasSitWhereTheUserExpectsThem) {
    ShowAndSettle();
    auto* f = frame_;
    // These five areas are children of the frame, so their rectangles share its client coordinates
    // and can be compared directly.
    const wxRect side = f->m_sideBar->GetRect();
    const wxRect status = f->m_statusPanel->GetRect();
    const wxRect errors = f->m_errorDrawer->GetRect();
    const wxRect discs = f->m_discPanel->GetRect();
    const wxRect log = f->m_deviceLogPanel->GetRect();

    EXPECT_GE(side.width, 200);
    // GetRight() and GetBottom() give the last pixel inside a rectangle, so "less than" already
    // means no overlap. For the same reason the status bar's bottom is the client height minus 1:
    // 399 for a height of 400.
    EXPECT_LT(side.GetRight(), errors.x);
    EXPECT_EQ(status.x, 0);
    EXPECT_EQ(status.width, f->GetClientSize().x);
    EXPECT_EQ(status.GetBottom(), f->GetClientSize().y - 1);
    EXPECT_GT(status.y, side.GetBottom());
    EXPECT_LT(discs.GetBottom(), log.y);
    // "Show advanced options" sits at the right end of the button row.
    const wxRect advanced = f->m_showAdvancedCheckBox->GetRect();
    // The box's rectangle is relative to the disc panel, so it is measured against that panel's
    // client width, with 5 pixels left free on the right. In a panel 700 wide its last pixel is
    // expected at 694, as 694 + 5 = 699.
    EXPECT_NEAR(advanced.GetRight() + 5, f->m_discPanel->GetClientSize().x - 1, 1);
}

TEST_F(MainFrameBaseTest, EmptySidebarKeepsItsMinimumWidth) {
    ShowAndSettle();
    // Passing true deletes the windows in the sizer too, so no content is left to widen the
    // sidebar and its width can be checked exactly, where the test above allows 200 or more.
    frame_->m_sideBarSizer->Clear(true);
    frame_->m_sideBar->Layout();
    frame_->Layout();
    korvid_test::PumpEvents();
    EXPECT_EQ(frame_->m_sideBar->GetSize().x, 200);
}

TEST_F(MainFrameBaseTest, EachControlReachesItsHandler) {
    auto* f = frame_;
    // Returns a function that sends the event later, when the table below is run. It copies the
    // window and the type, because the parameters are gone by then.
    auto click = [](wxWindow* w, wxEventType type) {
        return [w, type] {
            wxCommandEvent e(type, w->GetId());
            e.SetEventObject(w);
            w->ProcessWindowEvent(e);
        };
    };
    // Mouse events, unlike command events, do not travel up to parent windows, so this reaches a
    // handler only if it is connected on the control itself.
    auto press = [](wxWindow* w) {
        return [w] {
            wxMouseEvent e(wxEVT_LEFT_DOWN);
            e.SetEventObject(w);
            w->ProcessWindowEvent(e);
        };
    };
    struct Case {
        const char* handler;
        std::function<void()> fire;
    };
    const Case cases[] = {
        {"OnMenuOpen",
         [f] {
             // A menu event is matched by the item's id and goes to the frame, as there is no
             // control to send it through.
             wxCommandEvent e(wxEVT_MENU, MainFrameBase::kMenuOpenDiscFolder);
             e.SetEventObject(f->m_menuFile);
             f->ProcessWindowEvent(e);
         }},
        {"OnErrorExpand", press(f->m_errorExpandBitmap)},
        {"OnClearErrors", click(f->m_clearErrorsButton, wxEVT_BUTTON)},
        {"OnExpandLeftClick", press(f->m_updateExpandBitmap)},
        {"OnUpdateClicked", press(f->m_updateAllButton)},
        {"OnInstallCanceled", press(f->m_cancelInstallButton)},
        {"OnSaveChanges", click(f->m_saveChangesButton, wxEVT_BUTTON)},
        {"OnOpenDiscFolder", click(f->m_openDiscFolderButton, wxEVT_BUTTON)},
        {"OnCheckedShowAdvanced", click(f->m_showAdvancedCheckBox, wxEVT_CHECKBOX)},
        {"OnCopyLog", click(f->m_copyLogButton, wxEVT_BUTTON)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // Starting from an empty list and comparing all of it also catches a handler that runs
        // twice or a second one that runs along.
        f->calls.clear();
        c.fire();
        EXPECT_EQ(f->calls, std::vector<std::string>{c.handler});
    }

    // "Update all" and "Cancel" react to the mouse button going down; their
    // click comes only from the keyboard (a mouse press they handle never
    // completes one) and acts the same.
    f->calls.clear();
    // The helper only builds the function; the second pair of brackets runs it at once.
    click(f->m_updateAllButton, wxEVT_BUTTON)();
    click(f->m_cancelInstallButton, wxEVT_BUTTON)();
    EXPECT_EQ(f->calls, (std::vector<std::string>{"OnUpdateClicked", "OnInstallCanceled"}));
}

TEST_F(MainFrameBaseTest, ClosingReachesTheHandlerAndDestroysTheFrame) {
    ShowAndSettle();
    frame_->Close();
    // The handler runs inside Close(), so its note is there already. The frame can still be read
    // because a top-level window is deleted later, from the event loop, which the next line waits
    // for.
    EXPECT_EQ(frame_->calls, std::vector<std::string>{"MainFrameBaseOnClose"});
    EXPECT_TRUE(korvid_test::PumpEventsUntil([&] { return !ref_; }));
}

// The layout class on its own only lets events go on: nothing handles them,
// and a close request destroys the frame.
TEST(MainFrameBaseDefaults, HandlersLetEventsGoOn) {
    // No fixture here, so the test looks after its own frame and keeps a weak reference to see it
    // go.
    auto* frame = new OpenFrame;
    wxWeakRef<OpenFrame> ref(frame);
    auto command = [](wxWindow* w, wxEventType type) {
        wxCommandEvent e(type, w->GetId());
        e.SetEventObject(w);
        return w->ProcessWindowEvent(e);
    };
    auto press = [](wxWindow* w) {
        wxMouseEvent e(wxEVT_LEFT_DOWN);
        e.SetEventObject(w);
        return w->ProcessWindowEvent(e);
    };
    wxCommandEvent menu(wxEVT_MENU, MainFrameBase::kMenuOpenDiscFolder);
    // ProcessWindowEvent() returns true only if some handler took the event without skipping it,
    // so false means that it was let go on.
    EXPECT_FALSE(frame->ProcessWindowEvent(menu));
    EXPECT_FALSE(press(frame->m_errorExpandBitmap));
    EXPECT_FALSE(command(frame->m_clearErrorsButton, wxEVT_BUTTON));
    EXPECT_FALSE(press(frame->m_updateExpandBitmap));
    EXPECT_FALSE(press(frame->m_updateAllButton));
    EXPECT_FALSE(press(frame->m_cancelInstallButton));
    EXPECT_FALSE(command(frame->m_saveChangesButton, wxEVT_BUTTON));
    EXPECT_FALSE(command(frame->m_openDiscFolderButton, wxEVT_BUTTON));
    EXPECT_FALSE(command(frame->m_showAdvancedCheckBox, wxEVT_CHECKBOX));
    EXPECT_FALSE(command(frame->m_copyLogButton, wxEVT_BUTTON));

    frame->Show();
    // Close() returns true when the request was handled and not vetoed; the deletion follows once
    // events are pumped.
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(korvid_test::PumpEventsUntil([&] { return !ref; }));
    // If the frame did not go away in time, it is deleted here so that it does not outlive the
    // test.
    if (ref) {
        delete frame;
    }
}

}  // namespace
