// window_bench: what the main window costs with small and large drives,
// each figure printed beside a reference measured in the same run on the
// same display, so that the ratios mean the same on a fast or a slow
// machine. Run it under a virtual display:
//
//   xvfb-run -a build/bench/window_bench [--idle-seconds S] [--counts 5000,...]
//                                        [--screenshot PREFIX] [--rounds N]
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
//     time it does not answer once it has (goals: 33 ms with 5 or 200
//     images, 50 ms with 5,000) while the drive is found and shown, beside
//     the longest pause of the bare window;
//   - the time from a close request until the window and the worker are
//     gone; a window with unsaved edits is answered "Discard", as a user
//     closing it would;
//   - in fresh processes started by this one, the time from exec until the
//     first drive's table is drawn, against the time from exec until a bare
//     toolkit program's window is first drawn (goal: at most 1.2 times with
//     a 5-image drive; a 5,000-image drive at most 1.5 times the 5-image
//     one), and the resident memory a second later against the bare
//     program's (goals: 1.15 and 1.3 times). Medians of --rounds runs.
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
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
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
        // Before its first answer the window is still being made: that
        // time is the start's, measured on its own.
        if (firstAnswer < 0) {
            firstAnswer = std::chrono::duration<double>(now - start_).count();
        } else {
            longestGap = std::max(longestGap, gap);
        }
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

    // A user closing the window after trying the radio buttons: the edits
    // are not kept, and nothing waits for a hand on a modal question.
    int AskToSaveChanges(const std::wstring&) override {
        ++questions;
        return wxID_NO;
    }
    int questions = 0;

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

// Resident memory of this process in KiB; -1 where it cannot be read.
long ResidentKb() {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
    }
#endif
    return -1;
}

const char kExecClockVariable[] = "KORVID_BENCH_EXEC_NS";

long long SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Seconds since the parent process started this one (the steady clock is
// the machine's, the same in both processes).
double SecondsSinceExec() {
    wxString text;
    long long started = 0;
    if (!wxGetEnv(kExecClockVariable, &text) || !text.ToLongLong(&started)) return -1;
    return double(SteadyNanoseconds() - started) / 1e9;
}

struct StartFigures {
    double seconds = -1;
    long residentKb = -1;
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
    int questions = 0;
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
    // Asked (and answered) within Close; the frame goes at the next idle.
    figures.questions = frame->questions;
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

// The start measured in a fresh process: a bare toolkit program's window
// (a frame, a panel, the 1 ms timer), or the program with one drive, until
// the window is on screen and drawn with, for a drive, every image in its
// table. Then a second of running, and the memory the process holds.
StartFigures RunStartChild(const wxString& root, size_t images) {
    StartFigures figures;
    wxWindow* window = nullptr;
    std::unique_ptr<Program> program;
    BenchFrame* frame = nullptr;
    if (root.empty()) {
        window = new BareFrame();
    } else {
        program = std::make_unique<Program>(root);
        frame = new BenchFrame(*program);
        program->window = static_cast<wxWindow*>(frame);
        frame->Show();
        window = frame;
    }
    const bool shown =
        RunUntil([&] { return window->IsShownOnScreen() && (!frame || frame->TableImages() >= images); }, 120.0, 1);
    window->Update();
    if (shown) figures.seconds = SecondsSinceExec();
    RunUntil([] { return false; }, 1.0, 10);
    figures.residentKb = ResidentKb();
    return figures;
}

// Starts this program again for one start measurement and reads its answer.
StartFigures MeasureStart(const wxString& arguments) {
    wxArrayString output;
    wxArrayString errors;
    const wxString command = "\"" + wxStandardPaths::Get().GetExecutablePath() + "\" --child " + arguments;
    wxSetEnv(kExecClockVariable, wxString::Format("%lld", SteadyNanoseconds()));
    wxExecute(command, output, errors, wxEXEC_SYNC);
    StartFigures figures;
    for (const wxString& line : output) {
        double seconds = 0;
        long kb = 0;
        if (line.StartsWith("child ") && std::sscanf(line.utf8_str().data(), "child %lf %ld", &seconds, &kb) == 2) {
            figures.seconds = seconds;
            figures.residentKb = kb;
        }
    }
    return figures;
}

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {Median(values), values.front(), values.back()};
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
            unsigned long number = 0;
            if (arg == "--idle-seconds" && i + 1 < argc) {
                argv[++i].ToDouble(&idleSeconds_);
            } else if (arg == "--screenshot" && i + 1 < argc) {
                screenshotPath = argv[++i];
            } else if (arg == "--counts" && i + 1 < argc) {
                counts_ = ParseCounts(argv[++i]);
            } else if (arg == "--rounds" && i + 1 < argc && argv[i + 1].ToULong(&number) && number > 0) {
                rounds_ = number;
                ++i;
            } else if (arg == "--child" && i + 1 < argc) {
                child_ = true;
                childRoot_ = argv[++i];
                if (childRoot_ == "bare") childRoot_.clear();
                if (i + 1 < argc && argv[i + 1].ToULong(&number)) {
                    childImages_ = number;
                    ++i;
                }
            } else {
                std::fprintf(stderr,
                             "usage: window_bench [--idle-seconds S] [--counts N,N,...] [--screenshot PREFIX] "
                             "[--rounds N]\n");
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
        if (child_) {
            const StartFigures figures = RunStartChild(childRoot_, childImages_);
            std::printf("child %.6f %ld\n", figures.seconds, figures.residentKb);
            std::fflush(stdout);
            // The parent wants the figures, not a tidy exit: the window and
            // the worker go with the process.
            std::_Exit(0);
        }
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
        return met_ ? 0 : 1;
    }

private:
    wxString MakeDrive(const wxString& scratch, const wxString& name, size_t images, bool longNames) {
        const wxString root = scratch + "/" + name;
        demo_drive::Make(root.ToStdString(), images, longNames);
        return root;
    }

    void Goal(bool met, const char* what) {
        if (!met) {
            std::printf("  missed: %s\n", what);
            met_ = false;
        }
    }

    void Run(const wxString& scratch) {
        wxFileName::Mkdir(scratch, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(scratch + "/empty", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const wxString small = MakeDrive(scratch, "small", 5, false);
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

        MeasureStarts(scratch, small);

        const DriveFigures none = RunDrive(scratch + "/empty", {0, false, false, 30}, idleSeconds_);
        std::printf("no drive: first answer after %.3f s; close %.3f s\n", none.firstAnswer, none.closeSeconds);
        const DriveFigures five = RunDrive(small, {5, true, false, 60}, idleSeconds_);
        std::printf(
            "5 images: first answer after %.3f s; longest pause %.1f ms = %.1fx bare (goal <= 33 ms); idle CPU "
            "%.1f %% = %.2fx bare; close %.3f s\n",
            five.firstAnswer, five.longestGap * 1000, five.longestGap / bareGap, five.idleCpu * 100,
            five.idleCpu / bareCpu, five.closeSeconds);
        Goal(five.longestGap <= 0.033, "longest pause with 5 images");
        std::fflush(stdout);
        const DriveFigures two = RunDrive(large, {200, true, true, 300}, idleSeconds_);
        std::printf(
            "200 images, long names: first answer after %.3f s (%.3f s more than no drive); table after "
            "%.3f s; longest pause %.1f ms = %.1fx bare (goal <= 33 ms)\n",
            two.firstAnswer, two.firstAnswer - none.firstAnswer, two.tableShown, two.longestGap * 1000,
            two.longestGap / bareGap);
        Goal(two.longestGap <= 0.033, "longest pause with 200 images");
        std::printf(
            "200 images, long names: idle CPU %.1f %% = %.2fx bare; radio click until shown %.1f ms "
            "(median) = %.1fx a bare 200-row draw; close %.3f s (asked %d time(s) about unsaved changes, "
            "answered Discard)\n",
            two.idleCpu * 100, two.idleCpu / bareCpu, two.clickMs, two.clickMs / bareDrawMs, two.closeSeconds,
            two.questions);
        std::fflush(stdout);
        for (size_t count : counts_) {
            const wxString root = MakeDrive(scratch, wxString::Format("n%zu", count), count, false);
            const DriveFigures big = RunDrive(root, {count, true, false, 300}, idleSeconds_);
            const double goal = count > 200 ? 0.050 : 0.033;
            std::printf(
                "%zu images: first answer after %.3f s; longest pause %.1f ms = %.1fx bare (goal <= %.0f ms); "
                "table %s after %.3f s; idle CPU %.1f %% = %.2fx bare; close %.3f s\n",
                count, big.firstAnswer, big.longestGap * 1000, big.longestGap / bareGap, goal * 1000,
                big.tableShown < 0 ? "NOT shown" : "shown", big.tableShown < 0 ? 300.0 : big.tableShown,
                big.idleCpu * 100, big.idleCpu / bareCpu, big.closeSeconds);
            Goal(big.tableShown >= 0 && big.longestGap <= goal, "longest pause with a large drive");
            std::fflush(stdout);
            wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
        }
        std::printf("%s\n", met_ ? "goals met" : "GOALS MISSED");
    }

    // Exec to the first table against exec to a bare window, in fresh
    // processes taken in turn, so that the machine's load falls on all alike.
    void MeasureStarts(const wxString& scratch, const wxString& small) {
        const wxString huge = MakeDrive(scratch, "start5000", 5000, false);
        const wxString smallArgs = "\"" + small + "\" 5";
        const wxString hugeArgs = "\"" + huge + "\" 5000";
        // Once unmeasured: the first start writes the drives' policy files
        // and fills the file cache.
        MeasureStart("bare");
        MeasureStart(smallArgs);
        MeasureStart(hugeArgs);
        std::vector<double> smallRatio, hugeRatio, smallMemory, hugeMemory, bareSeconds, smallSeconds, hugeSeconds;
        for (size_t round = 0; round < rounds_; ++round) {
            const StartFigures bare = MeasureStart("bare");
            const StartFigures five = MeasureStart(smallArgs);
            const StartFigures many = MeasureStart(hugeArgs);
            if (bare.seconds <= 0 || five.seconds <= 0 || many.seconds <= 0) {
                std::printf("start: a child process gave no figure\n");
                met_ = false;
                return;
            }
            bareSeconds.push_back(bare.seconds);
            smallSeconds.push_back(five.seconds);
            hugeSeconds.push_back(many.seconds);
            smallRatio.push_back(five.seconds / bare.seconds);
            hugeRatio.push_back(many.seconds / five.seconds);
            smallMemory.push_back(double(five.residentKb) / double(bare.residentKb));
            hugeMemory.push_back(double(many.residentKb) / double(bare.residentKb));
        }
        const Spread b = SpreadOf(bareSeconds), s5 = SpreadOf(smallSeconds), s5k = SpreadOf(hugeSeconds);
        const Spread r5 = SpreadOf(smallRatio), r5k = SpreadOf(hugeRatio);
        const Spread m5 = SpreadOf(smallMemory), m5k = SpreadOf(hugeMemory);
        std::printf(
            "start (median of %zu, range): bare window drawn %.3f s (%.3f-%.3f), 5-image table %.3f s, "
            "5,000-image table %.3f s\n",
            rounds_, b.median, b.low, b.high, s5.median, s5k.median);
        std::printf("start to table, 5 images: %.2fx the bare window (%.2f-%.2f) (goal <= 1.2)\n", r5.median, r5.low,
                    r5.high);
        Goal(r5.median <= 1.2, "start to table with 5 images");
        std::printf("start to table, 5,000 images: %.2fx the 5-image start (%.2f-%.2f) (goal <= 1.5)\n", r5k.median,
                    r5k.low, r5k.high);
        Goal(r5k.median <= 1.5, "start to table with 5,000 images");
        std::printf("steady memory, 5 images: %.2fx the bare program (%.2f-%.2f) (goal <= 1.15)\n", m5.median, m5.low,
                    m5.high);
        Goal(m5.median <= 1.15, "memory with 5 images");
        std::printf("steady memory, 5,000 images: %.2fx the bare program (%.2f-%.2f) (goal <= 1.3)\n", m5k.median,
                    m5k.low, m5k.high);
        Goal(m5k.median <= 1.3, "memory with 5,000 images");
        std::fflush(stdout);
        wxFileName::Rmdir(huge, wxPATH_RMDIR_RECURSIVE);
    }

    double idleSeconds_ = 30;
    std::vector<size_t> counts_{5000};
    size_t rounds_ = 3;
    bool met_ = true;
    bool child_ = false;
    wxString childRoot_;
    size_t childImages_ = 0;
};

wxIMPLEMENT_APP(BenchApp);
