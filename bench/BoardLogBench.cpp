// A board streaming its log at full speed into the selected board's panel:
// the real worker and window, a simulated board on 127.0.0.2 sending lines
// of text over a real loopback link until 100 MB have gone (or the time
// limit). The window's polling pass runs back to back with the toolkit's
// events handled in between, as the timer would have it.
//
// Reported per tenth of the stream: the polling passes, their mean and
// longest time, the longest stall (a pass and the toolkit's events after it:
// the text box lays out new text there), and the resident memory. Then the
// last tenth's longest stall as a ratio to the first tenth's, and the peak
// memory against the memory after the first tenth, both measured in the same
// run. A log kept whole grows both without bound. Last, the longest pass and
// the longest stall against the 100 ms the window may go without answering,
// and the time closing takes (the window, then the worker) against 2 s.
//
// "endless" sends one line that never ends, no line feed at all: a text box
// lays a line out as one paragraph, so this is the costliest text a board can
// send.
//
// Usage (needs a display; xvfb-run -a works):
//   board_log_bench [megabytes=100] [seconds=600] [lines|endless]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "services/Config.h"
#include "tools/SimulatedBoard.h"
#include "ui/MainFrame.h"
#include "updater/Version.h"
#include "worker/Manager.h"
#include "worker/Worker.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

class BenchFrame : public MainFrame {
public:
    using MainFrame::MainFrame;
    void Pass() { PollingPass(); }
};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) return std::atol(line.c_str() + key.size() + 1);
    }
    return -1;
}

uint16_t FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    socklen_t length = sizeof(sa);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    close(fd);
    return ntohs(sa.sin_port);
}

struct Slice {
    double meanMs = 0;
    double maxMs = 0;
    double maxStallMs = 0;
    long rssKb = 0;
    long passes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const double limitSeconds = argc > 2 ? std::strtod(argv[2], nullptr) : 600;
    const bool endless = argc > 3 && std::string(argv[3]) == "endless";
    constexpr double kAnswerBudgetMs = 100;
    constexpr double kCloseBudgetMs = 2000;
    const size_t total = megabytes << 20;
    constexpr int kSlices = 10;

    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) {
        std::fprintf(stderr, "the toolkit cannot start: run under xvfb-run -a\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);

    const uint16_t announcePort = FreeUdpPort();
    SimulatedBoard board("127.0.0.2", 0, announcePort);
    BoardNetwork network;
    network.broadcastPort = announcePort;
    network.linkPort = board.LinkPort();
    network.clock = [] { return uint32_t{1000}; };

    auto config = Config::GetInstance();
    auto version = Version::CreateInstance(1, 0, 0);
    std::shared_ptr<IWorker> worker = Worker::GetInstance(nullptr, nullptr, nullptr, nullptr, network);
    std::shared_ptr<IManager> manager = Manager::CreateInstance(worker.get());
    auto* frame = new BenchFrame(manager.get(), nullptr, nullptr, version.get(), config.get(), worker.get(), nullptr);
    frame->Stop();
    frame->Show();

    // The board: announces until the window has linked to it (the only
    // board is selected by itself), then sends lines back to back.
    std::atomic<size_t> sent{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop && !board.Accept(200)) board.Announce();
        std::string chunk;
        for (int i = 0; chunk.size() < 65536; ++i) {
            chunk += "[127.0.0.2] frame " + std::to_string(i) +
                     ": seek ok, état prêt, chapter 3 of 12, frames 1200 to 1260\n";
        }
        if (endless) std::replace(chunk.begin(), chunk.end(), '\n', ' ');
        while (!stop && sent < total && board.Send(chunk)) sent += chunk.size();
    });

    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    std::vector<Slice> slices(kSlices);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastData = start;
    size_t lastSent = 0;
    for (;;) {
        const Clock::time_point before = Clock::now();
        frame->Pass();
        const Clock::time_point passed = Clock::now();
        while (loop.Pending()) loop.Dispatch();
        const double ms = std::chrono::duration<double, std::milli>(passed - before).count();
        const double eventsMs = std::chrono::duration<double, std::milli>(Clock::now() - passed).count();

        const size_t now = sent;
        if (now == 0) {
            // Not linked yet: nothing to measure.
            std::this_thread::sleep_for(std::chrono::milliseconds(MainFrame::kPollIntervalMs));
            continue;
        }
        const int index = static_cast<int>(std::min<size_t>(now * kSlices / total, kSlices - 1));
        Slice& slice = slices[index];
        slice.meanMs += ms;
        slice.maxMs = std::max(slice.maxMs, ms);
        slice.maxStallMs = std::max(slice.maxStallMs, ms + eventsMs);
        ++slice.passes;
        slice.rssKb = StatusKb("VmRSS");
        if (now != lastSent) {
            lastSent = now;
            lastData = Clock::now();
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Done when everything went out and the window has caught up.
        if ((now >= total && std::chrono::duration<double>(Clock::now() - lastData).count() > 2) ||
            elapsed > limitSeconds) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(MainFrame::kPollIntervalMs));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    sender.join();

    std::printf("board log: %zu MB sent of %zu in %.1f s\n", size_t{sent} >> 20, megabytes, seconds);
    std::printf("tenth  passes  mean ms  max ms  longest stall ms  RSS MB\n");
    for (int i = 0; i < kSlices; ++i) {
        Slice& s = slices[i];
        if (s.passes) s.meanMs /= s.passes;
        std::printf("%5d  %6ld  %7.2f  %6.1f  %16.1f  %6.1f\n", i + 1, s.passes, s.meanMs, s.maxMs, s.maxStallMs,
                    s.rssKb / 1024.0);
    }
    int last = kSlices - 1;
    while (last > 0 && slices[last].passes == 0) --last;
    const double stallRatio = slices[0].maxStallMs > 0 ? slices[last].maxStallMs / slices[0].maxStallMs : 0;
    const long peakKb = StatusKb("VmHWM");
    std::printf("longest stall, last tenth / first tenth: %.2f\n", stallRatio);
    std::printf("peak memory %.1f MB, %.2f x the memory after the first tenth\n", peakKb / 1024.0,
                slices[0].rssKb > 0 ? double(peakKb) / slices[0].rssKb : 0);

    double longestPassMs = 0;
    double longestStallMs = 0;
    for (const Slice& s : slices) {
        longestPassMs = std::max(longestPassMs, s.maxMs);
        longestStallMs = std::max(longestStallMs, s.maxStallMs);
    }
    std::printf("%s: longest pass %.1f ms, %.2f x the %.0f ms budget; longest stall %.1f ms, %.2f x the budget\n",
                endless ? "one endless line" : "lines", longestPassMs, longestPassMs / kAnswerBudgetMs, kAnswerBudgetMs,
                longestStallMs, longestStallMs / kAnswerBudgetMs);

    // The board keeps sending while the window closes, as a real one would.
    stop = false;
    std::thread closer([&] {
        while (!stop && board.Send(std::string(65536, 'x'))) {}
    });
    const Clock::time_point closing = Clock::now();
    frame->Destroy();
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    manager.reset();
    worker.reset();
    const double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - closing).count();
    stop = true;
    board.CloseLink();
    closer.join();
    std::printf("closing took %.1f ms, %.2f x the %.0f ms budget\n", closeMs, closeMs / kCloseBudgetMs, kCloseBudgetMs);
    wxEntryCleanup();
    return 0;
}
