// Real keyboard and mouse input through the X server, as a user would give
// it: the accelerator and the button-down reactions must survive the
// toolkit's own handling of these controls. Input goes to whatever window is
// on top, so these tests want the display to themselves.
#include "ProbeFrame.h"
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using korvid_test::ProbeFrame;

class MainFrameBaseInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new ProbeFrame;
        ref_ = frame_;
        // A picture for the expand controls, which start empty and so have
        // nothing to click on.
        wxBitmap arrow(20, 20);
        frame_->m_errorExpandBitmap->SetBitmap(arrow);
        frame_->m_updateExpandBitmap->SetBitmap(arrow);
        frame_->Layout();
        frame_->Show();
        frame_->Raise();
        ASSERT_TRUE(korvid_test::PumpEventsUntil([&] { return frame_->IsShownOnScreen(); }));
        korvid_test::PumpEvents();
    }

    void TearDown() override {
        if (ref_) {
            delete frame_;
        }
        korvid_test::PumpEvents();
    }

    bool Reached(const std::string& handler, int limitMs) {
        return korvid_test::PumpEventsUntil(
            [&] { return std::find(frame_->calls.begin(), frame_->calls.end(), handler) != frame_->calls.end(); },
            limitMs);
    }

    // Other window tests may share the display and cover this frame for a
    // moment; an input that went astray is given again with the frame on top.
    bool Deliver(const std::function<void(wxUIActionSimulator&)>& input, const std::string& handler) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            frame_->calls.clear();
            frame_->Raise();
            korvid_test::PumpEvents();
            wxUIActionSimulator sim;
            input(sim);
            const bool reached = Reached(handler, 1500);
            sim.MouseUp();
            korvid_test::PumpEvents();
            if (reached) {
                return true;
            }
        }
        return false;
    }

    static void MoveOnto(wxUIActionSimulator& sim, wxWindow* window) {
        sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
        korvid_test::PumpEvents();
    }

    ProbeFrame* frame_ = nullptr;
    wxWeakRef<ProbeFrame> ref_;
};

TEST_F(MainFrameBaseInputTest, CtrlORaisesTheOpenDiscFolderMenuItem) {
    EXPECT_TRUE(Deliver(
        [&](wxUIActionSimulator& sim) {
            MoveOnto(sim, frame_->m_statusPanel);
            frame_->m_openDiscFolderButton->SetFocus();
            korvid_test::PumpEvents();
            sim.Char('o', wxMOD_CONTROL);
        },
        "OnMenuOpen"));
}

TEST_F(MainFrameBaseInputTest, ButtonDownActsBeforeTheButtonIsReleased) {
    struct Case {
        const char* handler;
        wxWindow* target;
    };
    const Case cases[] = {
        {"OnUpdateClicked", frame_->m_updateAllButton},
        {"OnInstallCanceled", frame_->m_cancelInstallButton},
        {"OnErrorExpand", frame_->m_errorExpandBitmap},
        {"OnExpandLeftClick", frame_->m_updateExpandBitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        EXPECT_TRUE(Deliver(
            [&](wxUIActionSimulator& sim) {
                MoveOnto(sim, c.target);
                sim.MouseDown();
            },
            c.handler));
    }
}

TEST_F(MainFrameBaseInputTest, ClickingClearReachesItsHandler) {
    EXPECT_TRUE(Deliver(
        [&](wxUIActionSimulator& sim) {
            MoveOnto(sim, frame_->m_clearErrorsButton);
            sim.MouseClick();
        },
        "OnClearErrors"));
}

// A whole mouse click acts once: the press, which the handler takes, never
// becomes the button's click as well.
TEST_F(MainFrameBaseInputTest, AMouseClickOnUpdateAllActsOnce) {
    ASSERT_TRUE(Deliver(
        [&](wxUIActionSimulator& sim) {
            MoveOnto(sim, frame_->m_updateAllButton);
            sim.MouseClick();
        },
        "OnUpdateClicked"));
    korvid_test::PumpEventsUntil([] { return false; }, 300);
    EXPECT_EQ(std::count(frame_->calls.begin(), frame_->calls.end(), "OnUpdateClicked"), 1);
}

// Space and Return press the focused "Update all" or "Cancel"; Alt+U
// presses "Update all" wherever the focus is.
TEST_F(MainFrameBaseInputTest, TheKeyboardPressesUpdateAllAndCancel) {
    struct Case {
        const char* name;
        wxWindow* focus;
        int key;
        int modifiers;
        const char* handler;
    };
    const Case cases[] = {
        {"space on update all", frame_->m_updateAllButton, ' ', wxMOD_NONE, "OnUpdateClicked"},
        {"return on update all", frame_->m_updateAllButton, WXK_RETURN, wxMOD_NONE, "OnUpdateClicked"},
        {"space on cancel", frame_->m_cancelInstallButton, ' ', wxMOD_NONE, "OnInstallCanceled"},
        {"return on cancel", frame_->m_cancelInstallButton, WXK_RETURN, wxMOD_NONE, "OnInstallCanceled"},
        {"alt+u elsewhere", frame_->m_openDiscFolderButton, 'u', wxMOD_ALT, "OnUpdateClicked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Deliver(
            [&](wxUIActionSimulator& sim) {
                MoveOnto(sim, frame_->m_statusPanel);
                c.focus->SetFocus();
                korvid_test::PumpEvents();
                sim.Char(c.key, c.modifiers);
            },
            c.handler));
    }
}

// The frame goes away once the close is let through, so success is seen in
// the frame being gone rather than in its notes.
TEST_F(MainFrameBaseInputTest, CtrlQClosesTheWindowAsItsCloseBoxDoes) {
    for (int attempt = 0; attempt < 3 && ref_; ++attempt) {
        frame_->Raise();
        korvid_test::PumpEvents();
        wxUIActionSimulator sim;
        MoveOnto(sim, frame_->m_statusPanel);
        frame_->m_openDiscFolderButton->SetFocus();
        korvid_test::PumpEvents();
        sim.Char('q', wxMOD_CONTROL);
        korvid_test::PumpEventsUntil([&] { return !ref_; }, 1500);
    }
    EXPECT_FALSE(ref_) << "Ctrl+Q did not close the window";
}

}  // namespace
