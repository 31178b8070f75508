#pragma once
// The program's entry point and wiring board: reads the command line, builds
// every service once in a fixed order, opens the window, and at exit saves
// the settings, lets the updater hand a downloaded manager update to the
// relaunch program, and releases the services in an order that lets every
// user go before what it uses. Runs on the window thread only.
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SingleInstance.h"

class IConfig;
class IDownloaderFactory;
class IFileUtil;
class IManager;
class IManifestFactory;
class IPlatform;
class IPolicyFactory;
class ITimer;
class IUnzipFactory;
class IUpdateDrawer;
class IUpdater;
class IUpdaterState;
class IUpdaterUtil;
class IUpdaterUtilHelper;
class IVersion;
class IWorker;
class MainFrame;

class UpdaterInjected;

class MyApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    ~MyApp() override;

    // "v" and the build's version, for --version before the toolkit starts.
    static std::string VersionText();

    bool IsDevelopment() const { return development_; }
    const std::vector<std::wstring>& RelaunchArgs() const { return relaunchArgs_; }

protected:
    // Shows a start-up failure in the exception message box; the window
    // tests replace the modal box.
    virtual void ShowStartupException(const wxString& message);
    // Shows a message box with one OK button for what the services must tell
    // the user when no window is left (the relaunch program failing to start
    // at exit); the tests replace the modal box.
    virtual void ShowMessage(const wxString& text, const wxString& caption);
    // Makes the updater from its wiring record; the tests put in one that
    // notes what it sees at exit.
    virtual std::shared_ptr<IUpdater> CreateUpdater(UpdaterInjected* services);

private:
    void OnShutdown(wxCloseEvent& event);
    bool BecomeTheOnlyManager();
    void OnShowRequestTimer(wxTimerEvent& event);
    void MoveToProgramFolder();
    void CreateServices();
    void CreateMainWindow();
    void SaveSettings();
    void HandOverUpdate();
    void ReleaseServices();
    static void ShowServiceMessage(const std::string& text, const std::string& caption);

    bool development_ = false;
    std::vector<std::wstring> relaunchArgs_;
    MainFrame* mainWindow_ = nullptr;
    // Another manager of this user runs and was asked to show its window:
    // this start ends without one.
    bool handedToRunning_ = false;
    std::unique_ptr<SingleInstance> instance_;
    wxTimer showRequestTimer_;

    // Each service twice: the owner, and the plain pointer that is handed on.
    std::shared_ptr<IConfig> configOwner_;
    IConfig* config_ = nullptr;
    std::shared_ptr<IDownloaderFactory> downloaderFactoryOwner_;
    IDownloaderFactory* downloaderFactory_ = nullptr;
    std::shared_ptr<IFileUtil> fileUtilOwner_;
    IFileUtil* fileUtil_ = nullptr;
    std::shared_ptr<IManager> managerOwner_;
    IManager* manager_ = nullptr;
    std::shared_ptr<IManifestFactory> manifestFactoryOwner_;
    IManifestFactory* manifestFactory_ = nullptr;
    std::shared_ptr<IPlatform> platformOwner_;
    IPlatform* platform_ = nullptr;
    std::shared_ptr<IPolicyFactory> policyFactoryOwner_;
    IPolicyFactory* policyFactory_ = nullptr;
    std::shared_ptr<ITimer> timerOwner_;
    ITimer* timer_ = nullptr;
    std::shared_ptr<IUpdateDrawer> updateDrawerOwner_;
    IUpdateDrawer* updateDrawer_ = nullptr;
    std::shared_ptr<IWorker> workerOwner_;
    IWorker* worker_ = nullptr;
    std::shared_ptr<IUnzipFactory> unzipFactoryOwner_;
    IUnzipFactory* unzipFactory_ = nullptr;
    std::shared_ptr<IUpdater> updaterOwner_;
    IUpdater* updater_ = nullptr;
    std::shared_ptr<UpdaterInjected> updaterInjectedOwner_;
    std::shared_ptr<IUpdaterUtil> updaterUtilOwner_;
    IUpdaterUtil* updaterUtil_ = nullptr;
    std::shared_ptr<IUpdaterUtilHelper> updaterUtilHelperOwner_;
    IUpdaterUtilHelper* updaterUtilHelper_ = nullptr;
    std::shared_ptr<IUpdaterState> updaterStateOwner_;
    IUpdaterState* updaterState_ = nullptr;
    std::shared_ptr<IVersion> versionOwner_;
    IVersion* version_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(MyApp);
