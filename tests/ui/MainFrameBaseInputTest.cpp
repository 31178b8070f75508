// Real keyboard and mouse input through the X server, as a user would give
// it: the accelerator and the button-down reactions must survive the
// toolkit's own handling of these controls.
#include "ProbeFrame.h"
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <string>

namespace {

using korvid_test::ProbeFrame;

class MainFrameBaseInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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

    void TearDown() override
    {
        if (ref_) {
            delete frame_;
        }
        korvid_test::PumpEvents();
    }

    bool Reached(const std::string& handler)
    {
        return korvid_test::PumpEventsUntil([&] {
            return std::find(frame_->calls.begin(), frame_->calls.end(), handler) != frame_->calls.end();
        });
    }

    void PressOn(wxWindow* window)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
        korvid_test::PumpEvents();
        sim.MouseDown();
        korvid_test::PumpEvents();
    }

    void Release()
    {
        wxUIActionSimulator sim;
        sim.MouseUp();
        korvid_test::PumpEvents();
    }

    ProbeFrame* frame_ = nullptr;
    wxWeakRef<ProbeFrame> ref_;
};

TEST_F(MainFrameBaseInputTest, CtrlORaisesTheOpenDiscFolderMenuItem)
{
    frame_->m_openDiscFolderButton->SetFocus();
    korvid_test::PumpEvents();
    wxUIActionSimulator sim;
    sim.Char('o', wxMOD_CONTROL);
    EXPECT_TRUE(Reached("OnMenuOpen"));
}

TEST_F(MainFrameBaseInputTest, ButtonDownActsBeforeTheButtonIsReleased)
{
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
        frame_->calls.clear();
        PressOn(c.target);
        EXPECT_TRUE(Reached(c.handler));
        Release();
    }
}

TEST_F(MainFrameBaseInputTest, ClickingClearReachesItsHandler)
{
    wxUIActionSimulator sim;
    sim.MouseMove(frame_->m_clearErrorsButton->GetScreenRect().GetPosition() +
                  frame_->m_clearErrorsButton->GetSize() / 2);
    korvid_test::PumpEvents();
    sim.MouseClick();
    EXPECT_TRUE(Reached("OnClearErrors"));
}

}  // namespace
