#include "app/MyApp.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgout.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>

#include <exception>
#include <list>

#include "app/AppText.h"
#include "services/CacheDir.h"
#include "services/Config.h"
#include "services/FileUtil.h"
#include "services/Platform.h"
#include "app/SingleInstance.h"
#include "services/Timer.h"
#include "services/UnzipFactory.h"
#include "policy/PolicyFactory.h"
#include "ui/MainFrame.h"
#include "updater/DownloaderFactory.h"
#include "updater/ManifestFactory.h"
#include "updater/UpdateDrawer.h"
#include "updater/Updater.h"
#include "updater/UpdaterInjected.h"
#include "updater/UpdaterState.h"
#include "updater/UpdaterUtil.h"
#include "updater/UpdaterUtilHelper.h"
#include "updater/Version.h"
#include "vek/base/vek_msgbox.h"
#include "vek/net/vek_net.h"
#include "worker/Manager.h"
#include "worker/Worker.h"

namespace {

const wxCmdLineEntryDesc g_cmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "d", "dev", app_text::kDevSwitchHelp, wxCMD_LINE_VAL_NONE, 0},
    // Answered before the toolkit starts (CommandLine); listed here so that
    // the usage text shown for a rejected command line names them too.
    {wxCMD_LINE_SWITCH, "h", "help", app_text::kHelpSwitchHelp, wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", app_text::kVersionSwitchHelp, wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// The manager's own version, set by the build.
constexpr uint32_t kVersionMajor = KORVID_VERSION_MAJOR;
constexpr uint32_t kVersionMinor = KORVID_VERSION_MINOR;
constexpr uint32_t kVersionBuild = KORVID_VERSION_BUILD;

constexpr int kShowRequestTimerId = 1;
// Often enough that a second start seems to bring the window up at once.
constexpr int kShowRequestPollMs = 200;
// The running manager may be busy for a moment (an extraction blocks its
// window); after this the second start tells the user instead.
constexpr int kShowRequestLimitMs = 5000;

}  // namespace

wxBEGIN_EVENT_TABLE(MyApp, wxApp) EVT_QUERY_END_SESSION(MyApp::OnShutdown)
    EVT_TIMER(kShowRequestTimerId, MyApp::OnShowRequestTimer) wxEND_EVENT_TABLE()

        std::string MyApp::VersionText() {
    return "v" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionBuild);
}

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
    if (!BecomeTheOnlyManager()) {
        handedToRunning_ = true;
        return true;
    }
    MoveToProgramFolder();
    net_init();
    vek_set_message_box_handler(&MyApp::ShowServiceMessage);
    try {
        CreateServices();
        CreateMainWindow();
    } catch (const std::exception& e) {
        ShowStartupException(wxString::FromUTF8(e.what()));
        // Nothing useful can run without the window: end at once. The
        // toolkit runs no shutdown after a failed start, so it happens here,
        // without saving settings that may not even have been read.
        if (!mainWindow_) {
            ReleaseServices();
            net_shutdown();
            vek_set_message_box_handler(nullptr);
            return false;
        }
    }
    return ok;
}

// Two managers of one user would download into the same cache files. A
// cache folder that cannot be had is reported by the start-up that follows.
bool MyApp::BecomeTheOnlyManager() {
    std::wstring folder;
    try {
        folder = CacheDir::GetCacheDir();
    } catch (const std::exception&) {
        return true;
    }
    instance_ = std::make_unique<SingleInstance>(wxString(folder));
    if (!instance_->AnotherIsRunning()) {
        showRequestTimer_.SetOwner(this, kShowRequestTimerId);
        showRequestTimer_.Start(kShowRequestPollMs);
        return true;
    }
    if (!instance_->AskToShow(kShowRequestLimitMs)) {
        ShowMessage(app_text::kAlreadyRunning, app_text::kAlreadyRunningTitle);
    }
    instance_.reset();
    return false;
}

void MyApp::OnShowRequestTimer(wxTimerEvent&) {
    if (!instance_ || !instance_->TakeShowRequest()) return;
    auto* top = dynamic_cast<wxTopLevelWindow*>(GetTopWindow());
    if (!top) return;
    top->Iconize(false);
    top->Show();
    top->Raise();
}

// A start that handed over to the running manager has no window and ends
// at once, successfully: the user's request was served.
int MyApp::OnRun() {
    if (handedToRunning_) return 0;
    return wxApp::OnRun();
}

void MyApp::ShowStartupException(const wxString& message) {
    wxMessageBox(message, app_text::kExceptionTitle, wxOK | wxCENTRE, nullptr);
}

void MyApp::ShowMessage(const wxString& text, const wxString& caption) { wxMessageBox(text, caption, wxOK, nullptr); }

// The runtime library's message box, shown by the toolkit. Services call it
// on the window thread only.
void MyApp::ShowServiceMessage(const std::string& text, const std::string& caption) {
    if (auto* app = dynamic_cast<MyApp*>(wxApp::GetInstance())) {
        app->ShowMessage(wxString::FromUTF8(text), wxString::FromUTF8(caption));
        return;
    }
    wxMessageOutputStderr().Output(wxString::FromUTF8(caption + ": " + text));
}

std::shared_ptr<IUpdater> MyApp::CreateUpdater(UpdaterInjected* services) { return Updater::CreateInstance(services); }

// The window's pictures are found relative to the program's folder. argv[0]
// need not hold a folder on this platform (a program started through PATH),
// so the executable's own path is asked for instead. A program installed by
// the system's package manager keeps its pictures in its shared data folder
// (<prefix>/share/korvid-manager beside <prefix>/bin), which then serves as
// the program's folder.
void MyApp::MoveToProgramFolder() {
    wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    wxString folder = program.GetPath();
    if (folder.empty()) return;
    if (!wxDirExists(folder + "/manager_pics")) {
        wxFileName shared(folder, "");
        shared.RemoveLastDir();
        shared.AppendDir("share");
        shared.AppendDir("korvid-manager");
        if (wxDirExists(shared.GetPath() + "/manager_pics")) folder = shared.GetPath();
    }
    wxSetWorkingDirectory(folder);
}

// The worker's thread starts inside its factory, so everything it uses is
// built before it.
void MyApp::CreateServices() {
    configOwner_ = Config::GetInstance();
    config_ = configOwner_.get();
    config_->Load(CacheDir::GetCacheDir());
    // The command line decides the channel, whatever the settings held.
    config_->SetQuality(development_ ? QUALITY_DEV : QUALITY_STABLE);

    policyFactoryOwner_ = PolicyFactory::GetInstance();
    policyFactory_ = policyFactoryOwner_.get();
    fileUtilOwner_ = FileUtil::CreateInstance();
    fileUtil_ = fileUtilOwner_.get();
    unzipFactoryOwner_ = UnzipFactory::CreateInstance();
    unzipFactory_ = unzipFactoryOwner_.get();
    workerOwner_ = Worker::GetInstance(config_, fileUtil_, policyFactory_, unzipFactory_);
    worker_ = workerOwner_.get();
    managerOwner_ = Manager::CreateInstance(worker_);
    manager_ = managerOwner_.get();

    platformOwner_ = Platform::CreateInstance();
    platform_ = platformOwner_.get();
    versionOwner_ = Version::CreateInstance(kVersionMajor, kVersionMinor, kVersionBuild);
    version_ = versionOwner_.get();
    manifestFactoryOwner_ = ManifestFactory::CreateInstance();
    manifestFactory_ = manifestFactoryOwner_.get();
    updaterStateOwner_ = UpdaterState::CreateInstance();
    updaterState_ = updaterStateOwner_.get();
    timerOwner_ = Timer::CreateInstance();
    timer_ = timerOwner_.get();
    updaterUtilOwner_ = UpdaterUtil::CreateInstance(worker_, manifestFactory_, unzipFactory_, platform_, fileUtil_,
                                                    updaterState_, config_);
    updaterUtil_ = updaterUtilOwner_.get();
    downloaderFactoryOwner_ = DownloaderFactory::CreateInstance();
    downloaderFactory_ = downloaderFactoryOwner_.get();
    updaterUtilHelperOwner_ = UpdaterUtilHelper::CreateInstance(timer_, updaterUtil_, worker_);
    updaterUtilHelper_ = updaterUtilHelperOwner_.get();

    updaterInjectedOwner_ =
        UpdaterInjected::CreateInstance(config_, worker_, version_, updaterUtil_, updaterUtilHelper_,
                                        downloaderFactory_, fileUtil_, platform_, updaterState_);
    updaterOwner_ = CreateUpdater(updaterInjectedOwner_.get());
    updater_ = updaterOwner_.get();
    updater_->SetRelaunchArgs(std::list<std::wstring>(relaunchArgs_.begin(), relaunchArgs_.end()));

    updateDrawerOwner_ = UpdateDrawer::GetInstance(updater_, updaterState_, config_);
    updateDrawer_ = updateDrawerOwner_.get();

    wxImage::AddHandler(new wxPNGHandler());
}

void MyApp::CreateMainWindow() {
    mainWindow_ = new MainFrame(manager_, updater_, updateDrawer_, version_, config_, worker_, nullptr);
    mainWindow_->SetCacheFolder(CacheDir::GetCacheDir());
    mainWindow_->Show();
    SetTopWindow(mainWindow_);
}

// The update is handed over while every service still exists, and after the
// settings are safe.
int MyApp::OnExit() {
    if (handedToRunning_) return wxApp::OnExit();
    showRequestTimer_.Stop();
    SaveSettings();
    // The manager the update starts again must not find this one running.
    if (instance_) instance_->Release();
    HandOverUpdate();
    ReleaseServices();
    net_shutdown();
    vek_set_message_box_handler(nullptr);
    return wxApp::OnExit();
}

// The toolkit calls OnExit from a destructor, where an escaping exception
// would end the process before the services are released and the worker
// thread is joined. A settings file that cannot be written costs only the
// settings, so the failure goes to the error stream (the window, and with it
// the error drawer, is gone by now) and shutdown goes on.
void MyApp::SaveSettings() {
    if (!config_) return;
    try {
        config_->Save(CacheDir::GetCacheDir());
    } catch (const std::exception& e) {
        wxMessageOutputStderr().Output(wxString::FromUTF8(e.what()));
    }
}

// A relaunch program that cannot start is reported by the updater itself.
// Anything else it throws must not end the process from the toolkit's
// destructor either: the user is told, the extracted update stays in the
// cache folder, and shutdown goes on.
void MyApp::HandOverUpdate() {
    if (!updater_) return;
    try {
        updater_->OnProgramExit();
    } catch (const std::exception& e) {
        ShowMessage(wxString::FromUTF8(e.what()), "Error!");
    }
}

// Users before what they use: the worker's thread is joined when it goes,
// before the four services it uses, and the settings go last.
void MyApp::ReleaseServices() {
    updateDrawer_ = nullptr;
    updateDrawerOwner_.reset();
    updater_ = nullptr;
    updaterOwner_.reset();
    downloaderFactory_ = nullptr;
    downloaderFactoryOwner_.reset();
    updaterUtil_ = nullptr;
    updaterUtilOwner_.reset();
    timer_ = nullptr;
    timerOwner_.reset();
    updaterState_ = nullptr;
    updaterStateOwner_.reset();
    manifestFactory_ = nullptr;
    manifestFactoryOwner_.reset();
    version_ = nullptr;
    versionOwner_.reset();
    platform_ = nullptr;
    platformOwner_.reset();
    manager_ = nullptr;
    managerOwner_.reset();
    worker_ = nullptr;
    workerOwner_.reset();
    fileUtil_ = nullptr;
    fileUtilOwner_.reset();
    unzipFactory_ = nullptr;
    unzipFactoryOwner_.reset();
    policyFactory_ = nullptr;
    policyFactoryOwner_.reset();
    config_ = nullptr;
    configOwner_.reset();
}

// The drive list helper and the wiring record hold only plain pointers and
// go with the application object.
MyApp::~MyApp() {
    ReleaseServices();
    updaterUtilHelper_ = nullptr;
    updaterUtilHelperOwner_.reset();
    updaterInjectedOwner_.reset();
}
