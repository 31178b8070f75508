// window_bench: what the main window costs with small and large drives,
// each figure printed beside a reference measured in the same run on the
// same display, so that the ratios mean the same on a fast or a slow
// machine. Run it under a virtual display:
//
//   xvfb-run -a build/bench/window_bench [--idle-seconds S] [--counts 1000,2000,5000]
//                                        [--screenshot PREFIX]
//
// --screenshot saves what the window shows with each drive as PREFIX-N.png.
//
// It measures, with the services the program builds (the real worker
// scanning demo drives, the updater and its drawer) over drives made in a
// temporary folder:
//   - idle CPU (both threads) with a 5-image and a 200-image drive shown,
//     against a bare toolkit window with the same 1 ms timer;
//   - the time from a click on a "Load when Korvid starts" radio button of
//     a 200-row table until the table shows it, against the time the bare
//     toolkit takes to draw a 200-row table of labels once;
//   - the time from start until the window first answers, and the longest
//     time it does not answer while a drive of 200, 1000, ... images is
//     found and shown, against the longest pause of the bare window;
//   - the time from a close request until the window and the worker are
//     gone.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/Config.h"
#include "services/FileUtil.h"
#include "services/Platform.h"
#include "services/Timer.h"
#include "services/UnzipFactory.h"
#include "policy/PolicyFactory.h"
#include "tools/DemoDrive.h"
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
#include "worker/Manager.h"
#include "worker/Worker.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until `done` answers true (checked every `checkMs`)
// or `limitSeconds` pass; answers whether `done` was reached.
bool RunUntil(const std::function<bool()>& done, double limitSeconds, int checkMs = 1) {
    class Checker : public wxTimer {
    public:
        Checker(wxEventLoopBase& loop, const std::function<bool()>& done, double limit)
            : loop_(loop), done_(done), limit_(limit) {}
        void Notify() override {
            if (done_()) {
                reached = true;
                loop_.Exit();
            } else if (SecondsSince(start_) > limit_) {
                loop_.Exit();
            }
        }
        bool reached = false;

    private:
        wxEventLoopBase& loop_;
        const std::function<bool()>& done_;
        double limit_;
        Clock::time_point start_ = Clock::now();
    };
    if (done()) return true;
    wxGUIEventLoop loop;
    Checker checker(loop, done, limitSeconds);
    checker.Start(checkMs, wxTIMER_CONTINUOUS);
    loop.Run();
    checker.Stop();
    return checker.reached;
}

// Runs the event loop for `seconds` with no timer of its own but the one
// that ends it, and answers the share of one core the process used.
double IdleCpuShare(double seconds) {
    wxGUIEventLoop loop;
    class Stopper : public wxTimer {
    public:
        explicit Stopper(wxEventLoopBase& loop) : loop_(loop) {}
        void Notify() override { loop_.Exit(); }

    private:
        wxEventLoopBase& loop_;
    } stopper(loop);
    const double cpu = CpuSeconds();
    const Clock::time_point start = Clock::now();
    stopper.StartOnce(static_cast<int>(seconds * 1000));
    loop.Run();
    return (CpuSeconds() - cpu) / SecondsSince(start);
}

// Ticks every few milliseconds and notes the longest time between two
// ticks, and when the first one came: how long the window did not answer.
class AnswerProbe : public wxTimer {
public:
    explicit AnswerProbe(Clock::time_point start) : last_(start), start_(start) { Start(5, wxTIMER_CONTINUOUS); }
    void Notify() override {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double>(now - last_).count();
        if (firstAnswer < 0) firstAnswer = std::chrono::duration<double>(now - start_).count();
        longestGap = std::max(longestGap, gap);
        last_ = now;
    }
    double firstAnswer = -1;
    double longestGap = 0;

private:
    Clock::time_point last_;
    Clock::time_point start_;
};

// The bare toolkit program the window is compared with: a frame, a panel
// and a timer ticking every millisecond that does nothing.
class BareFrame : public wxFrame, public wxTimer {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1000, 450)) {
        panel = new wxPanel(this);
        Show();
        Start(1, wxTIMER_CONTINUOUS);
    }
    ~BareFrame() override { Stop(); }
    void Notify() override {}

    // A table of plain labels, rows x 4, laid out once.
    void FillTable(int rows) {
        auto* grid = new wxFlexGridSizer(0, 4, 0, 0);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 4; ++column) {
                grid->Add(new wxStaticText(panel, wxID_ANY, wxString::Format("cell %d %d", row, column)), 0, wxALL, 5);
            }
        }
        panel->SetSizer(grid);
        panel->Layout();
    }

    wxPanel* panel;
};

// What the program builds at start, in the same order, around one drive
// folder given through KORVID_DRIVE_ROOTS.
struct Program {
    std::shared_ptr<IConfig> config;
    std::shared_ptr<IPolicyFactory> policyFactory;
    std::shared_ptr<IFileUtil> fileUtil;
    std::shared_ptr<IUnzipFactory> unzipFactory;
    std::shared_ptr<IWorker> worker;
    std::shared_ptr<IManager> manager;
    std::shared_ptr<IPlatform> platform;
    std::shared_ptr<IVersion> version;
    std::shared_ptr<IManifestFactory> manifestFactory;
    std::shared_ptr<IUpdaterState> updaterState;
    std::shared_ptr<ITimer> timer;
    std::shared_ptr<IUpdaterUtil> updaterUtil;
    std::shared_ptr<IDownloaderFactory> downloaderFactory;
    std::shared_ptr<IUpdaterUtilHelper> updaterUtilHelper;
    std::shared_ptr<UpdaterInjected> updaterInjected;
    std::shared_ptr<IUpdater> updater;
    std::shared_ptr<IUpdateDrawer> updateDrawer;
    wxWeakRef<wxWindow> window;

    explicit Program(const wxString& driveRoot) {
        wxSetEnv("KORVID_DRIVE_ROOTS", driveRoot);
        config = Config::GetInstance();
        config->SetQuality(QUALITY_STABLE);
        policyFactory = PolicyFactory::GetInstance();
        fileUtil = FileUtil::CreateInstance();
        unzipFactory = UnzipFactory::CreateInstance();
        worker = Worker::GetInstance(config.get(), fileUtil.get(), policyFactory.get(), unzipFactory.get());
        manager = Manager::CreateInstance(worker.get());
        platform = Platform::CreateInstance();
        version = Version::CreateInstance(1, 0, 25);
        manifestFactory = ManifestFactory::CreateInstance();
        updaterState = UpdaterState::CreateInstance();
        timer = Timer::CreateInstance();
        updaterUtil = UpdaterUtil::CreateInstance(worker.get(), manifestFactory.get(), unzipFactory.get(),
                                                  platform.get(), fileUtil.get(), updaterState.get(), config.get());
        downloaderFactory = DownloaderFactory::CreateInstance();
        updaterUtilHelper = UpdaterUtilHelper::CreateInstance(timer.get(), updaterUtil.get(), worker.get());
        updaterInjected = UpdaterInjected::CreateInstance(config.get(), worker.get(), version.get(), updaterUtil.get(),
                                                          updaterUtilHelper.get(), downloaderFactory.get(),
                                                          fileUtil.get(), platform.get(), updaterState.get());
        updater = Updater::CreateInstance(updaterInjected.get());
        updateDrawer = UpdateDrawer::GetInstance(updater.get(), updaterState.get(), config.get());
    }

    // Releases in the order the program does after its window is gone.
    void Release() {
        updateDrawer.reset();
        updater.reset();
        updaterInjected.reset();
        updaterUtilHelper.reset();
        downloaderFactory.reset();
        updaterUtil.reset();
        timer.reset();
        updaterState.reset();
        manifestFactory.reset();
        version.reset();
        platform.reset();
        manager.reset();
        worker.reset();
        unzipFactory.reset();
        fileUtil.reset();
        policyFactory.reset();
        config.reset();
    }
};

// The window with its table open for reading.
class BenchFrame : public MainFrame {
public:
    BenchFrame(Program& program)
        : MainFrame(program.manager.get(), program.updater.get(), program.updateDrawer.get(), program.version.get(),
                    program.config.get(), program.worker.get(), nullptr) {}

    // Images the table can show now: the rows it created and the ones its
    // scroll bar reaches.
    size_t TableImages() {
        if (!m_discPanel->IsShown() || m_discGrid->GetCols() == 0 || m_discGrid->GetItemCount() == 0) return 0;
        return DiscTableImageCount();
    }

    size_t ShownRows() { return m_discGrid->GetItemCount() / m_discGrid->GetCols() - 1; }

    // The radio button of an image's row, scrolling the table to it first.
    wxRadioButton* RadioOfImage(size_t image) {
        if (image < DiscTableFirstRow() || image >= DiscTableFirstRow() + ShownRows()) ScrollDiscTableTo(image);
        return RadioOfShownRow(image - DiscTableFirstRow());
    }

    wxRadioButton* RadioOfShownRow(size_t row) {
        wxSizerItem* item = m_discGrid->GetItem((row + 1) * m_discGrid->GetCols() + 2);
        if (!item || !item->GetWindow()) return nullptr;
        for (wxWindow* child : item->GetWindow()->GetChildren()) {
            if (auto* radio = dynamic_cast<wxRadioButton*>(child)) return radio;
        }
        return nullptr;
    }

    // Whether the rows on screen show `image`, and only it, as the start-up
    // disc.
    bool ShowsStartupImage(size_t image) {
        const size_t first = DiscTableFirstRow();
        for (size_t row = 0; row < ShownRows(); ++row) {
            wxRadioButton* radio = RadioOfShownRow(row);
            if (!radio || radio->GetValue() != (first + row == image)) return false;
        }
        return true;
    }

    void DrawNow() { Update(); }

    // What the window shows, as a picture file, for a look at the layout.
    void SaveScreenshot(const wxString& path) {
        Update();
        wxClientDC screen(this);
        const wxSize size = GetClientSize();
        wxBitmap picture(size);
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
        memory.SelectObject(wxNullBitmap);
        picture.SaveFile(path, wxBITMAP_TYPE_PNG);
    }
};

// Where --screenshot asked the window's pictures to go; empty for none.
wxString screenshotPath;

struct DriveFigures {
    double firstAnswer = 0;
    double longestGap = 0;
    double tableShown = -1;
    double idleCpu = -1;
    double clickMs = -1;
    double closeSeconds = -1;
};

struct DrivePhase {
    size_t images;
    bool measureIdle;
    bool measureClick;
    double limitSeconds;
};

DriveFigures RunDrive(const wxString& root, const DrivePhase& phase, double idleSeconds) {
    DriveFigures figures;
    const Clock::time_point start = Clock::now();
    AnswerProbe probe(start);
    Program program(root);
    auto* frame = new BenchFrame(program);
    program.window = static_cast<wxWindow*>(frame);
    frame->Show();
    const bool shown = RunUntil([&] { return frame->TableImages() >= phase.images; }, phase.limitSeconds, 10);
    if (shown) figures.tableShown = SecondsSince(start);
    // A second more: the window must keep answering once the table is up.
    RunUntil([] { return false; }, 1.0, 10);
    probe.Stop();
    figures.firstAnswer = probe.firstAnswer;
    figures.longestGap = probe.longestGap;

    if (shown && !screenshotPath.empty()) {
        frame->SaveScreenshot(wxString::Format("%s-%zu.png", screenshotPath, phase.images));
    }
    if (shown && phase.measureIdle) {
        figures.idleCpu = IdleCpuShare(idleSeconds);
    }
    if (shown && phase.measureClick) {
        std::vector<double> clicks;
        for (size_t i = 0; i < 9; ++i) {
            const size_t row = (phase.images / 2 + i * 17) % phase.images;
            wxRadioButton* radio = frame->RadioOfImage(row);
            if (!radio) break;
            frame->DrawNow();
            const Clock::time_point clicked = Clock::now();
            // What a click does: the button turns on and says so.
            radio->SetValue(true);
            wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
            event.SetEventObject(radio);
            event.SetInt(1);
            radio->HandleWindowEvent(event);
            if (!RunUntil([&] { return frame->ShowsStartupImage(row); }, 30.0, 1)) break;
            frame->DrawNow();
            clicks.push_back(SecondsSince(clicked) * 1000);
        }
        if (!clicks.empty()) figures.clickMs = Median(clicks);
    }

    const Clock::time_point closing = Clock::now();
    frame->Close();
    RunUntil([&] { return !program.window; }, 300.0, 1);
    program.Release();
    figures.closeSeconds = SecondsSince(closing);
    return figures;
}

std::vector<size_t> ParseCounts(const wxString& text) {
    std::vector<size_t> counts;
    for (const wxString& part : wxSplit(text, ',')) {
        unsigned long value = 0;
        if (part.ToULong(&value) && value > 0) counts.push_back(value);
    }
    return counts;
}

}  // namespace

// Outside the anonymous namespace: wxIMPLEMENT_APP defines wxGetApp() for
// the class, which nothing here calls; for a class of this file only, it
// would be an unused function of this file.
class BenchApp : public wxApp {
public:
    bool OnInit() override {
        for (int i = 1; i < argc; ++i) {
            const wxString arg = argv[i];
            if (arg == "--idle-seconds" && i + 1 < argc) {
                argv[++i].ToDouble(&idleSeconds_);
            } else if (arg == "--screenshot" && i + 1 < argc) {
                screenshotPath = argv[++i];
            } else if (arg == "--counts" && i + 1 < argc) {
                counts_ = ParseCounts(argv[++i]);
            } else {
                std::fprintf(stderr,
                             "usage: window_bench [--idle-seconds S] [--counts N,N,...] [--screenshot PREFIX]\n");
                return false;
            }
        }
        // The worker's downloads go nowhere but this machine: a closed port
        // on the loopback address fails them at once.
        wxSetEnv("KORVID_UPDATE_SERVER", "127.0.0.1:9");
        wxSetEnv("KORVID_DISCDB_SERVER", "127.0.0.1:9");
        wxImage::AddHandler(new wxPNGHandler());
        // The window's pictures are found beside the program, as at start.
        wxSetWorkingDirectory(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
        return true;
    }

    int OnRun() override {
        const wxString scratch =
            wxFileName::GetTempDir() + wxString::Format("/korvid-window-bench-%lu", wxGetProcessId());
        // The program's cache folder, with what its downloads leave there,
        // goes with the scratch folder.
        wxSetEnv("XDG_DATA_HOME", scratch + "/data");
        try {
            Run(scratch);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "window_bench: %s\n", e.what());
        }
        wxFileName::Rmdir(scratch, wxPATH_RMDIR_RECURSIVE);
        return 0;
    }

private:
    wxString MakeDrive(const wxString& scratch, const wxString& name, size_t images, bool longNames) {
        const wxString root = scratch + "/" + name;
        demo_drive::Make(root.ToStdString(), images, longNames);
        return root;
    }

    void Run(const wxString& scratch) {
        wxFileName::Mkdir(scratch, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(scratch + "/empty", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const wxString small = MakeDrive(scratch, "small", 3, false);
        const wxString large = MakeDrive(scratch, "large", 200, true);

        // The reference: the bare window, idle, then its pauses, then one
        // draw of a 200-row table of labels.
        double bareCpu = 0;
        double bareGap = 0;
        double bareDrawMs = 0;
        {
            auto* bare = new BareFrame();
            RunUntil([] { return false; }, 1.0, 10);
            bareCpu = IdleCpuShare(idleSeconds_);
            AnswerProbe probe(Clock::now());
            RunUntil([] { return false; }, 2.0, 10);
            probe.Stop();
            bareGap = probe.longestGap;
            bare->FillTable(200);
            std::vector<double> draws;
            for (int i = 0; i < 5; ++i) {
                const Clock::time_point start = Clock::now();
                bare->panel->Refresh();
                bare->panel->Update();
                draws.push_back(SecondsSince(start) * 1000);
            }
            bareDrawMs = Median(draws);
            bare->Destroy();
            RunUntil([] { return false; }, 0.2, 10);
        }
        std::printf(
            "reference: bare window idle CPU %.1f %% of a core, longest pause %.1f ms, "
            "200-row table drawn in %.2f ms\n",
            bareCpu * 100, bareGap * 1000, bareDrawMs);
        std::fflush(stdout);

        const DriveFigures none = RunDrive(scratch + "/empty", {0, false, false, 30}, idleSeconds_);
        std::printf("no drive: first answer after %.3f s; close %.3f s\n", none.firstAnswer, none.closeSeconds);
        const DriveFigures three = RunDrive(small, {3, true, false, 60}, idleSeconds_);
        std::printf("small drive (5 images): first answer after %.3f s; idle CPU %.1f %% = %.2fx bare; close %.3f s\n",
                    three.firstAnswer, three.idleCpu * 100, three.idleCpu / bareCpu, three.closeSeconds);
        std::fflush(stdout);
        const DriveFigures two = RunDrive(large, {200, true, true, 300}, idleSeconds_);
        std::printf(
            "200 images, long names: first answer after %.3f s (%.3f s more than no drive); table after "
            "%.3f s; longest pause %.0f ms = %.1fx bare\n",
            two.firstAnswer, two.firstAnswer - none.firstAnswer, two.tableShown, two.longestGap * 1000,
            two.longestGap / bareGap);
        std::printf(
            "200 images, long names: idle CPU %.1f %% = %.2fx bare; radio click until shown %.1f ms "
            "(median) = %.1fx a bare 200-row draw; close %.3f s\n",
            two.idleCpu * 100, two.idleCpu / bareCpu, two.clickMs, two.clickMs / bareDrawMs, two.closeSeconds);
        std::fflush(stdout);
        for (size_t count : counts_) {
            const wxString root = MakeDrive(scratch, wxString::Format("n%zu", count), count, false);
            const DriveFigures big = RunDrive(root, {count, true, false, 300}, idleSeconds_);
            std::printf(
                "%zu images: first answer after %.3f s; longest pause %.0f ms = %.1fx bare; table %s "
                "after %.3f s; idle CPU %.1f %% = %.2fx bare; close %.3f s\n",
                count, big.firstAnswer, big.longestGap * 1000, big.longestGap / bareGap,
                big.tableShown < 0 ? "NOT shown" : "shown", big.tableShown < 0 ? 300.0 : big.tableShown,
                big.idleCpu * 100, big.idleCpu / bareCpu, big.closeSeconds);
            std::fflush(stdout);
            wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
        }
    }

    double idleSeconds_ = 30;
    std::vector<size_t> counts_{1000};
};

wxIMPLEMENT_APP(BenchApp);
