// The sidebar's "Eject" as the user meets it, with the system's eject
// answered by the test (the real one is DriveEjectSystemTest_posix.cpp).
// /proc/ stands for a drive that is a volume of its own: every Linux system
// has it mounted, and the window only asks whether the root is a mount.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <string>
#include <vector>

#include "MainFrameFixture.h"

namespace {

using korvid_test::FindChild;
using korvid_test::MainFrameFixture;
using korvid_test::Utf8;

const wchar_t kVolume[] = L"/proc/";
const wchar_t kFolder[] = L"/media/korvid-folder-that-is-no-mount/";

class MainFrameEjectTest : public MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        worker_.AddDrive(kVolume, {{L"dl.ldimg", "Dragon's Lair"}});
        worker_.AddDrive(kFolder, {});
        Frame().Pass();
    }

    // The Eject button of the sidebar entry of root, or null.
    wxButton* EjectButton(const std::wstring& root) {
        // Entries come in root order: the folder under /media first.
        return FindChild<wxButton>(SideBarPanel(root == kFolder ? 0 : 1));
    }
    void Press(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->HandleWindowEvent(event);
    }
};

TEST_F(MainFrameEjectTest, OnlyADriveThatIsAVolumeOfItsOwnOffersEject) {
    ASSERT_NE(EjectButton(kVolume), nullptr);
    EXPECT_EQ(Utf8(EjectButton(kVolume)->GetLabelText()), "Eject");
    EXPECT_EQ(EjectButton(kFolder), nullptr);
}

TEST_F(MainFrameEjectTest, AnEjectedDriveLeavesTheListAndTheDrawerSaysItCanBeRemoved) {
    auto& frame = Frame();
    Press(EjectButton(kVolume));
    ASSERT_EQ(frame.ejectRequests, std::vector<std::wstring>{kVolume});
    // A second press while the system works is not a second eject.
    Press(EjectButton(kVolume));
    EXPECT_EQ(frame.ejectRequests.size(), 1u);

    frame.ejectAnswer(true, "");
    EXPECT_EQ(worker_.refreshed, std::vector<std::wstring>{kVolume});
    frame.Pass();
    EXPECT_TRUE(frame.m_updateDrawer->IsShown());
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()), "The Korvid drive at /proc/ can now be removed.");
    EXPECT_TRUE(worker_.logged.empty());
}

TEST_F(MainFrameEjectTest, ASystemRefusalNamesTheDriveAndTheReasonAndKeepsIt) {
    auto& frame = Frame();
    Press(EjectButton(kVolume));
    // As the unmount tool words it, with its own full stop and line feed.
    frame.ejectAnswer(false, "umount: /proc: target is busy.\n");
    EXPECT_TRUE(worker_.refreshed.empty());
    EXPECT_EQ(worker_.logged,
              std::vector<std::string>{"The Korvid drive at /proc/ could not be ejected: umount: /proc: "
                                       "target is busy.  It stays in the list; close what uses it and "
                                       "eject it again."});
    // The drive can be tried again.
    Press(EjectButton(kVolume));
    EXPECT_EQ(frame.ejectRequests.size(), 2u);
}

TEST_F(MainFrameEjectTest, EjectIsRefusedWhileTheDriveIsBeingUpdated) {
    auto& frame = Frame();
    worker_.reserved.insert(kVolume);
    Press(EjectButton(kVolume));
    EXPECT_TRUE(frame.ejectRequests.empty());
    EXPECT_EQ(worker_.logged, std::vector<std::string>{"The Korvid drive at /proc/ cannot be ejected while it is being "
                                                       "updated.  Eject it once the update has finished."});
}

// "Saved" means on the device; the drawer says so, and how to remove it.
TEST_F(MainFrameEjectTest, ASaveSaysTheDriveCanBeRemovedOnceEjected) {
    auto& frame = Frame();
    manager_->SetSelectedDrivePath(kVolume);
    frame.Pass();
    worker_.drives.at(kVolume).policy->SetDefaultImageName(L"dl.ldimg");
    wxCommandEvent press(wxEVT_BUTTON);
    frame.OnSaveChanges(press);
    frame.Pass();
    EXPECT_TRUE(worker_.logged.empty());
    EXPECT_EQ(Utf8(frame.m_updateText->GetLabelText()),
              "The policy was saved to the Korvid drive at /proc/.  It can be removed once it has been ejected.");
}

// A drive on its way out takes no more writes.
TEST_F(MainFrameEjectTest, NoSaveToADriveBeingEjected) {
    auto& frame = Frame();
    manager_->SetSelectedDrivePath(kVolume);
    frame.Pass();
    frame.OnEjectDrive(kVolume);
    worker_.drives.at(kVolume).policy->SetDefaultImageName(L"dl.ldimg");
    wxCommandEvent press(wxEVT_BUTTON);
    frame.OnSaveChanges(press);
    EXPECT_EQ(worker_.logged, std::vector<std::string>{"The Korvid drive at /proc/ is being ejected."});
    EXPECT_NE(worker_.drives.at(kVolume).savedPolicyText, worker_.drives.at(kVolume).policy->SerializeToJson());
}

TEST_F(MainFrameEjectTest, CtrlEEjectsTheSelectedDrive) {
    auto& frame = Frame();
    manager_->SetSelectedDrivePath(kVolume);
    frame.Pass();
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = 'E';
    key.m_controlDown = true;
    key.SetEventObject(static_cast<wxWindow*>(&frame));
    frame.HandleWindowEvent(key);
    EXPECT_EQ(frame.ejectRequests, std::vector<std::wstring>{kVolume});
}

TEST_F(MainFrameEjectTest, UnsavedChangesAreSettledBeforeTheDriveIsEjected) {
    auto& frame = Frame();
    manager_->SetSelectedDrivePath(kVolume);
    frame.Pass();
    worker_.drives.at(kVolume).policy->SetDefaultImageName(L"dl.ldimg");
    saveAnswer_ = wxID_CANCEL;
    frame.OnEjectDrive(kVolume);
    EXPECT_EQ(saveQuestions_, std::vector<std::wstring>{kVolume});
    EXPECT_TRUE(frame.ejectRequests.empty());
    saveAnswer_ = wxID_YES;
    frame.OnEjectDrive(kVolume);
    EXPECT_EQ(frame.ejectRequests, std::vector<std::wstring>{kVolume});
    EXPECT_EQ(worker_.drives.at(kVolume).savedPolicyText, worker_.drives.at(kVolume).policy->SerializeToJson());
}

}  // namespace
