#pragma once
// The main window over small fakes of the worker and the settings and the
// real selection facade, with the timer stopped: a test steps the clock and
// calls Notify() itself, so every polling pass happens when the test says.
// Reading helpers report what a user would see: sidebar entries, disc table
// rows, the error drawer.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "WxTestEnvironment.h"
#include "contracts/IConfig.h"
#include "policy/PolicyFactory.h"
#include "ui/MainFrame.h"
#include "updater/IUpdateDrawer.h"
#include "updater/IUpdater.h"
#include "updater/Version.h"
#include "contracts/IWorker.h"
#include "worker/Manager.h"
#include "support/FakeUpdater.h"
#include "support/FakeWorker.h"
#include "support/MemoryConfig.h"

namespace korvid_test {

using FakeConfig = korvid_test::MemoryConfig;

// The drawer model's answers as the test sets them, with the reads and the
// user's actions counted. Hidden and idle until a test says otherwise.
class FakeUpdateDrawer : public IUpdateDrawer {
public:
    bool visible = false;
    std::string text;
    bool installing = false;
    double progress = 0;
    bool expanded = false;
    bool buttonEnabled = true;
    bool restart = false;
    int textReads = 0;
    int expandClicks = 0;
    int updateClicks = 0;
    int cancelClicks = 0;

    bool IsVisible() override { return visible; }
    std::string GetText() override {
        ++textReads;
        return text;
    }
    bool IsInstallActive() override { return installing; }
    double GetInstallProgress() override { return progress; }
    bool IsExpanded() override { return expanded; }
    void OnExpandClicked() override {
        ++expandClicks;
        expanded = !expanded;
    }
    bool IsUpdateButtonEnabled() override { return buttonEnabled; }
    void OnUpdateButtonClicked() override { ++updateClicks; }
    void OnInstallCanceled() override { ++cancelClicks; }
    bool IsRestartNeeded() override { return restart; }
    bool IsDownloadActive() override { return !downloadText.empty(); }
    std::string GetDownloadText() override { return downloadText; }

    std::string downloadText;
};

// MainFrame with a clock the test steps, a file browser that only notes
// what it was asked to show, and its insides open for reading.
class TestMainFrame : public MainFrame {
public:
    TestMainFrame(IManager* manager, IVersion* version, IConfig* config, IWorker* worker, IUpdater* updater = nullptr,
                  IUpdateDrawer* drawer = nullptr)
        : MainFrame(manager, updater, drawer, version, config, worker, nullptr) {
        Stop();
        lastRefresh_ = clock;
    }

    uint32_t clock = 1000;
    std::vector<std::wstring> openedFolders;
    std::string openFailure;
    // Answers the question about unsaved changes in place of the user; the
    // window asks no one else.
    std::function<int(const std::wstring&)> answerSaveQuestion = [](const std::wstring&) { return wxID_CANCEL; };
    // The drives the window asked the system to eject, and the answer still
    // owed for the latest one.
    std::vector<std::wstring> ejectRequests;
    DriveEject::Done ejectAnswer;

    // Lets the throttle pass and runs one polling pass.
    void Pass() {
        clock += kPollIntervalMs;
        Notify();
    }

    using MainFrame::DiscTableFirstRow;
    using MainFrame::DiscTableImageCount;
    using MainFrame::lastRefresh_;
    using MainFrame::OnCheckedShowAdvanced;
    using MainFrame::OnClearErrors;
    using MainFrame::OnCopyLog;
    using MainFrame::OnEjectDrive;
    using MainFrame::OnErrorExpand;
    using MainFrame::OnExpandLeftClick;
    using MainFrame::OnInstallCanceled;
    using MainFrame::OnMenuOpen;
    using MainFrame::OnOpenDiscFolder;
    using MainFrame::OnSaveChanges;
    using MainFrame::OnSidebarLeftClick;
    using MainFrame::OnUpdateClicked;
    using MainFrame::ScrollDiscTableTo;
    using MainFrameBase::m_cancelInstallButton;
    using MainFrameBase::m_clearErrorsButton;
    using MainFrameBase::m_copyLogButton;
    using MainFrameBase::m_deviceLogPanel;
    using MainFrameBase::m_deviceLogText;
    using MainFrameBase::m_discGrid;
    using MainFrameBase::m_discPanel;
    using MainFrameBase::m_errorDrawer;
    using MainFrameBase::m_errorExpandBitmap;
    using MainFrameBase::m_errorText;
    using MainFrameBase::m_errorTitle;
    using MainFrameBase::m_installGauge;
    using MainFrameBase::m_installPanel;
    using MainFrameBase::m_menubar;
    using MainFrameBase::m_saveChangesButton;
    using MainFrameBase::m_showAdvancedCheckBox;
    using MainFrameBase::m_sideBar;
    using MainFrameBase::m_sideBarSizer;
    using MainFrameBase::m_statusPanel;
    using MainFrameBase::m_statusText;
    using MainFrameBase::m_updateAllButton;
    using MainFrameBase::m_updateDrawer;
    using MainFrameBase::m_updateExpandBitmap;
    using MainFrameBase::m_updateText;

protected:
    uint32_t Now() override { return clock; }
    void OpenFolderInFileBrowser(const std::wstring& folder) override {
        if (!openFailure.empty()) throw std::runtime_error(openFailure);
        openedFolders.push_back(folder);
    }
    int AskToSaveChanges(const std::wstring& root) override { return answerSaveQuestion(root); }
    void EjectDriveFolder(const std::wstring& root, DriveEject::Done done) override {
        ejectRequests.push_back(root);
        ejectAnswer = std::move(done);
    }
};

// What one sidebar entry shows.
struct SideBarEntry {
    std::vector<std::string> texts;
    bool highlighted = false;
    bool boldLast = false;
    bool hasPicture = false;
};

// What one row of the disc table shows.
struct DiscRow {
    std::string fileName;
    std::string discName;
    bool startup = false;
    bool hasInstantSeeking = false;
    std::string instantSeekingLabel;
    bool instantSeekingEnabled = false;
};

inline std::string Utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

template <typename T>
T* FindChild(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> FindChildren(wxWindow* parent) {
    std::vector<T*> found;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* one = dynamic_cast<T*>(child)) found.push_back(one);
    }
    return found;
}

// Handles a left button press on the window as if the user clicked it.
inline void ClickOn(wxWindow* window) {
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
}

class MainFrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previousFolder_ = wxGetCwd();
        // The window finds its pictures relative to the working folder.
        wxSetWorkingDirectory(wxString::FromUTF8(KORVID_SOURCE_DIR "/resources"));
    }

    // Whether the window is still there: it closes itself for a restart.
    bool FrameAlive() const { return frameRef_ != nullptr; }

    // Lets the window go (destroying it if it is still there), so that the
    // next Frame() builds a new one.
    void ResetFrame() {
        if (frameRef_) frame_->Destroy();
        PumpEvents();
        frame_ = nullptr;
    }

    void TearDown() override {
        if (frameRef_) frame_->Destroy();
        PumpEvents();
        wxSetWorkingDirectory(previousFolder_);
    }

    TestMainFrame& Frame() {
        if (!frame_) {
            frame_ = new TestMainFrame(managerService_, version_.get(), &config_, workerService_, updaterService_,
                                       drawerService_);
            frame_->answerSaveQuestion = [this](const std::wstring& root) {
                saveQuestions_.push_back(root);
                return saveAnswer_;
            };
            frameRef_ = static_cast<wxWindow*>(frame_);
        }
        return *frame_;
    }

    std::vector<SideBarEntry> SideBar() {
        std::vector<SideBarEntry> entries;
        for (wxSizerItem* item : Frame().m_sideBarSizer->GetChildren()) {
            auto* panel = dynamic_cast<wxPanel*>(item->GetWindow());
            if (!panel) continue;
            SideBarEntry entry;
            entry.highlighted = panel->GetBackgroundColour() == wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
            entry.hasPicture = FindChild<wxStaticBitmap>(panel) != nullptr;
            for (wxStaticText* text : FindChildren<wxStaticText>(panel)) {
                // Long names wrap; the words are what counts.
                std::string label = Utf8(text->GetLabelText());
                std::replace(label.begin(), label.end(), '\n', ' ');
                entry.texts.push_back(label);
                entry.boldLast = text->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
            }
            entries.push_back(entry);
        }
        return entries;
    }

    // The sidebar's own texts, outside any entry, with the line breaks of
    // their wrapping taken out again.
    std::vector<std::string> SideBarNotes() {
        std::vector<std::string> notes;
        for (wxSizerItem* item : Frame().m_sideBarSizer->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(item->GetWindow());
            if (!text) continue;
            std::string note = Utf8(text->GetLabelText());
            std::replace(note.begin(), note.end(), '\n', ' ');
            notes.push_back(note);
        }
        return notes;
    }

    wxWindow* SideBarPanel(size_t index) {
        size_t seen = 0;
        for (wxSizerItem* item : Frame().m_sideBarSizer->GetChildren()) {
            auto* panel = dynamic_cast<wxPanel*>(item->GetWindow());
            if (panel && seen++ == index) return panel;
        }
        ADD_FAILURE() << "no sidebar entry " << index;
        return nullptr;
    }

    // The table's cell panels, row by row, the title row first.
    std::vector<std::vector<wxWindow*>> TableCells() {
        std::vector<std::vector<wxWindow*>> rows;
        const int columns = Frame().m_discGrid->GetCols();
        std::vector<wxWindow*> row;
        for (wxSizerItem* item : Frame().m_discGrid->GetChildren()) {
            row.push_back(item->GetWindow());
            if (int(row.size()) == columns) {
                rows.push_back(row);
                row.clear();
            }
        }
        EXPECT_TRUE(row.empty()) << "the last row is incomplete";
        return rows;
    }

    std::vector<std::string> TableTitles() {
        std::vector<std::string> titles;
        auto rows = TableCells();
        if (rows.empty()) return titles;
        // The last cell carries no title, only the note on missing names.
        for (size_t c = 0; c + 1 < rows.front().size(); ++c) {
            if (auto* text = FindChild<wxStaticText>(rows.front()[c])) titles.push_back(Utf8(text->GetLabelText()));
        }
        return titles;
    }

    std::vector<DiscRow> TableRows() {
        std::vector<DiscRow> result;
        auto rows = TableCells();
        for (size_t r = 1; r < rows.size(); ++r) {
            // The line of an empty drive ("No disc images on this drive").
            if (!FindChild<wxRadioButton>(rows[r][2])) continue;
            DiscRow row;
            row.fileName = Utf8(FindChild<wxStaticText>(rows[r][0])->GetLabelText());
            row.discName = Utf8(FindChild<wxStaticText>(rows[r][1])->GetLabelText());
            row.startup = FindChild<wxRadioButton>(rows[r][2])->GetValue();
            if (rows[r].size() == 5) {
                auto* box = FindChild<wxCheckBox>(rows[r][3]);
                row.hasInstantSeeking = box != nullptr;
                if (box) {
                    row.instantSeekingLabel = Utf8(box->GetLabelText());
                    row.instantSeekingEnabled = box->IsEnabled();
                    EXPECT_FALSE(box->GetValue());
                }
            }
            result.push_back(row);
        }
        return result;
    }

    std::vector<bool> StartupRadios() {
        std::vector<bool> states;
        for (const DiscRow& row : TableRows()) states.push_back(row.startup);
        return states;
    }

    // Chooses the start-up disc of a row as a click on its radio button does.
    void ChooseStartupDisc(size_t row) {
        auto rows = TableCells();
        ASSERT_LT(row + 1, rows.size());
        auto* radio = FindChild<wxRadioButton>(rows[row + 1][2]);
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->HandleWindowEvent(event);
    }

    void Click(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->HandleWindowEvent(event);
    }

    // The drives the window asked about unsaved changes, and the answer it
    // gets (wxID_YES save, wxID_NO discard, wxID_CANCEL stay).
    std::vector<std::wstring> saveQuestions_;
    int saveAnswer_ = wxID_CANCEL;

    FakeWorker worker_;
    FakeConfig config_;
    std::shared_ptr<IVersion> version_ = Version::CreateInstance(1, 0, 25);
    std::shared_ptr<IManager> manager_ = Manager::CreateInstance(&worker_);
    FakeUpdater updater_;
    FakeUpdateDrawer drawer_;
    // What the window is built over: the fakes unless a test puts others in.
    IWorker* workerService_ = &worker_;
    IManager* managerService_ = manager_.get();
    IUpdater* updaterService_ = &updater_;
    IUpdateDrawer* drawerService_ = &drawer_;

private:
    TestMainFrame* frame_ = nullptr;
    wxWeakRef<wxWindow> frameRef_;
    wxString previousFolder_;
};

}  // namespace korvid_test
