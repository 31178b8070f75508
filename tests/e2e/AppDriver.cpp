/*
 * Runs the application inside the test process without entering its main loop, so events are
 * handled when the test asks for it through RunUntil or RunFor. Start gives the application object
 * to wxWidgets and runs its start-up; after that each query walks the live window tree afresh, and
 * presses are sent to the window that such a walk finds. Two flags carry the shutdown order:
 * started_ means the library needs its cleanup, running_ means the application's exit has not run
 * yet.
 */
#include "e2e/AppDriver.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/MyApp.h"
#include "support/desktop/PumpUntil.h"

namespace korvid_test {

namespace {

// The real application with a start-up failure printed instead of waiting
// in a modal box that nobody would close.
class DrivenApp : public MyApp {
protected:
    void ShowStartupException(const wxString& message) override {
        std::fprintf(stderr, "start-up failed: %s\n", message.utf8_str().data());
    }
};

// Labels are read without their mnemonic marks, so "&Save" reads as "Save". Other kinds of window
// give an empty string, which Collect skips.
std::string TextOf(wxWindow* w) {
    if (auto* box = dynamic_cast<wxTextCtrl*>(w)) return box->GetValue().utf8_string();
    if (auto* text = dynamic_cast<wxStaticText*>(w)) return text->GetLabelText().utf8_string();
    if (auto* button = dynamic_cast<wxButton*>(w)) return button->GetLabelText().utf8_string();
    return std::string();
}

void Collect(wxWindow* w, std::vector<std::pair<wxWindow*, std::string>>* out) {
    // A hidden window ends its branch: its children count as hidden too, whatever their own flag
    // says.
    if (!w->IsShown()) return;
    std::string text = TextOf(w);
    if (!text.empty()) out->emplace_back(w, text);
    for (wxWindow* child : w->GetChildren()) {
        if (!child->IsTopLevel()) Collect(child, out);
    }
}

std::vector<std::pair<wxWindow*, std::string>> Shown(MyApp* app) {
    std::vector<std::pair<wxWindow*, std::string>> all;
    if (app && app->GetTopWindow()) Collect(app->GetTopWindow(), &all);
    return all;
}

}  // namespace

AppDriver::~AppDriver() {
    // The exit goes first because the library cleanup deletes the application object.
    if (running_) Exit();
    if (started_) wxEntryCleanup();
}

bool AppDriver::Start(const std::vector<std::string>& args) {
    argStore_ = args;
    argStore_.insert(argStore_.begin(), "korvid-manager");
    // These pointers lead into the strings of argStore_, which must stay unchanged while the
    // toolkit may read the arguments.
    for (auto& a : argStore_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(argStore_.size());
    app_ = new DrivenApp();
    wxApp::SetInstance(app_);
    if (!wxEntryStart(argc_, argv_.data())) return false;
    started_ = true;
    // When start-up refuses, started_ stays true and running_ false, so the destructor cleans up
    // the library without calling OnExit.
    running_ = app_->CallOnInit();
    return running_;
}

bool AppDriver::RunUntil(const std::function<bool()>& done, int limitMs) {
    return korvid_test::PumpUntil(done, limitMs);
}

void AppDriver::RunFor(int ms) {
    RunUntil([] { return false; }, ms);
}

std::vector<std::string> AppDriver::ShownTexts() const {
    std::vector<std::string> texts;
    for (auto& shown : Shown(app_)) texts.push_back(shown.second);
    return texts;
}

bool AppDriver::Shows(const std::string& part) const { return FindShown(part) != nullptr; }

wxWindow* AppDriver::FindShown(const std::string& part) const {
    for (auto& shown : Shown(app_)) {
        if (shown.second.find(part) != std::string::npos) return shown.first;
    }
    return nullptr;
}

bool AppDriver::Press(const std::string& part) {
    wxWindow* target = FindShown(part);
    if (!target || !target->IsEnabled()) return false;
    // The event goes straight to the window's handlers, past the native toolkit. A true result
    // says it was sent, not that something reacted.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(target);
    target->HandleWindowEvent(down);
    return true;
}

bool AppDriver::PressPictureBeside(const std::string& part) {
    wxWindow* text = FindShown(part);
    if (!text || !text->GetParent()) return false;
    for (wxWindow* sibling : text->GetParent()->GetChildren()) {
        if (dynamic_cast<wxStaticBitmap*>(sibling) && sibling->IsShown()) {
            wxMouseEvent down(wxEVT_LEFT_DOWN);
            down.SetEventObject(sibling);
            sibling->HandleWindowEvent(down);
            return true;
        }
    }
    return false;
}

bool AppDriver::IsEnabled(const std::string& part) const {
    wxWindow* target = FindShown(part);
    return target && target->IsEnabled();
}

std::string AppDriver::Title() const {
    wxWindow* top = app_ ? app_->GetTopWindow() : nullptr;
    return top ? top->GetLabel().utf8_string() : std::string();
}

bool AppDriver::WindowOpen() const { return app_ && app_->GetTopWindow() != nullptr; }

int AppDriver::Exit() {
    if (!running_) return 0;
    running_ = false;
    // Destroy only schedules a frame for deletion; the idle pass below carries it out, so the
    // window is gone before OnExit runs.
    if (auto* top = app_->GetTopWindow()) top->Destroy();
    wxTheApp->ProcessIdle();
    return app_->OnExit();
}

}  // namespace korvid_test
