#pragma once
// The program's entry point and wiring board: reads the command line, builds
// every service once in a fixed order, opens the window, and at exit releases
// the services in the reverse order of their use, so that every user is gone
// before what it uses. Runs on the window thread only.
#include <wx/app.h>
#include <wx/cmdline.h>

#include <memory>
#include <string>
#include <vector>

class IWorker;
class wxFrame;

class MyApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    ~MyApp() override;

    bool IsDevelopment() const { return development_; }
    const std::vector<std::wstring>& RelaunchArgs() const { return relaunchArgs_; }

private:
    void OnShutdown(wxCloseEvent& event);
    void MoveToProgramFolder();
    void CreateServices();
    void CreateMainWindow();
    void ReleaseServices();

    bool development_ = false;
    std::vector<std::wstring> relaunchArgs_;
    wxFrame* mainWindow_ = nullptr;

    std::shared_ptr<IWorker> workerOwner_;
    IWorker* worker_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(MyApp);
