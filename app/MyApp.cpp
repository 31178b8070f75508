#include "app/MyApp.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <exception>

#include "app/AppText.h"
#include "worker/Worker.h"

namespace {

const wxCmdLineEntryDesc g_cmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "d", "dev", app_text::kDevSwitchHelp, wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

}  // namespace

wxBEGIN_EVENT_TABLE(MyApp, wxApp)
    EVT_QUERY_END_SESSION(MyApp::OnShutdown)
wxEND_EVENT_TABLE()

void MyApp::OnInitCmdLine(wxCmdLineParser& parser) {
    parser.SetDesc(g_cmdLineDesc);
    parser.SetSwitchChars("-");
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    development_ = parser.Found("d");
    if (development_) relaunchArgs_.push_back(L"-d");
    return true;
}

// The system may log off or shut down whenever it likes; the window stays as
// it is until the toolkit closes it.
void MyApp::OnShutdown(wxCloseEvent&) {}

bool MyApp::OnInit() {
    bool ok = wxApp::OnInit();
    if (!ok) return false;
    MoveToProgramFolder();
    try {
        CreateServices();
        CreateMainWindow();
    } catch (const std::exception& e) {
        wxMessageBox(wxString::FromUTF8(e.what()), app_text::kExceptionTitle, wxOK | wxCENTRE, nullptr);
        // Nothing useful can run without the window: end at once.
        if (!mainWindow_) {
            ReleaseServices();
            return false;
        }
    }
    return ok;
}

// The window's pictures are found relative to the program's folder. argv[0]
// need not hold a folder on this platform (a program started through PATH),
// so the executable's own path is asked for instead.
void MyApp::MoveToProgramFolder() {
    wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    if (!folder.empty()) wxSetWorkingDirectory(folder);
}

void MyApp::CreateServices() {
    workerOwner_ = Worker::GetInstance(nullptr, nullptr, nullptr, nullptr);
    worker_ = workerOwner_.get();
    wxImage::AddHandler(new wxPNGHandler());
}

void MyApp::CreateMainWindow() {
    wxString title = "Korvid Manager v1.0.25";
    if (development_) title += app_text::kDevTitleSuffix;
    mainWindow_ = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 600));
    mainWindow_->Show();
    SetTopWindow(mainWindow_);
}

int MyApp::OnExit() {
    ReleaseServices();
    return wxApp::OnExit();
}

// Reverse order of use: the worker's thread is joined here, before the
// services it uses go.
void MyApp::ReleaseServices() {
    worker_ = nullptr;
    workerOwner_.reset();
}

MyApp::~MyApp() { ReleaseServices(); }
