// korvid-board-sim: plays one or more Korvid boards on this machine, for
// trying the manager without real boards (see README).
//
//   korvid-board-sim [--boards N] [--port P] [--link-port P]
//                    [--silent-after S [--silent-for T]] [--drop-after S]
//                    [--split-utf8] [--log FILE] [--lines-per-second R]
//
// Board k (from 1) lives on 127.0.0.(k+1): it announces itself once a second
// by UDP to 127.0.0.1, port P (default 2023, the manager's), and listens for
// the manager's link on its own address, TCP port 2023. Whoever connects gets
// log lines: the lines of FILE over and over, or generated ones with a few
// characters outside ASCII.
//
//   --silent-after S   stop announcing S seconds after start, so that the
//                      manager drops the board 5 to 7 seconds later
//   --silent-for T     with --silent-after: announce again after T silent
//                      seconds, and so on (default: silent for good)
//   --drop-after S     close each link S seconds after taking it
//   --split-utf8       send each line in two pieces cut inside a character,
//                      the second piece a moment later
//
// Only loopback addresses are used; nothing leaves the machine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/SimulatedBoard.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int boards = 1;
    int port = 2023;
    int linkPort = 2023;
    double silentAfter = -1;
    double silentFor = -1;
    double dropAfter = -1;
    bool splitUtf8 = false;
    std::string logFile;
    double linesPerSecond = 2;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "%s\nusage: korvid-board-sim [--boards N] [--port P] [--link-port P] [--silent-after S "
                 "[--silent-for T]] [--drop-after S] [--split-utf8] [--log FILE] [--lines-per-second R]\n",
                 problem.c_str());
    std::exit(2);
}

double Number(const std::string& option, const char* text, double low, double high) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= low && value <= high)) Usage("bad value for " + option);
    return value;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage(option + " needs a value");
            return argv[++i];
        };
        if (option == "--boards") {
            options.boards = static_cast<int>(Number(option, value(), 1, 250));
        } else if (option == "--port") {
            options.port = static_cast<int>(Number(option, value(), 1, 65535));
        } else if (option == "--link-port") {
            options.linkPort = static_cast<int>(Number(option, value(), 1, 65535));
        } else if (option == "--silent-after") {
            options.silentAfter = Number(option, value(), 0, 1e9);
        } else if (option == "--silent-for") {
            options.silentFor = Number(option, value(), 0, 1e9);
        } else if (option == "--drop-after") {
            options.dropAfter = Number(option, value(), 0, 1e9);
        } else if (option == "--split-utf8") {
            options.splitUtf8 = true;
        } else if (option == "--log") {
            options.logFile = value();
        } else if (option == "--lines-per-second") {
            options.linesPerSecond = Number(option, value(), 0.01, 1e6);
        } else {
            Usage("unknown option " + option);
        }
    }
    if (options.silentFor >= 0 && options.silentAfter < 0) Usage("--silent-for needs --silent-after");
    return options;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    if (lines.empty()) throw std::runtime_error(path + " holds no lines");
    return lines;
}

// Where to cut a line so that a character of more than one byte is split:
// inside the first such character, or in the middle when there is none.
size_t SplitPoint(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0xC0) return i + 1;
    }
    return line.size() / 2;
}

// One line of what the boards do, out at once also when stdout is a file.
void Say(const std::string& address, const std::string& what) {
    std::printf("board %s: %s\n", address.c_str(), what.c_str());
    std::fflush(stdout);
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Board {
    std::unique_ptr<SimulatedBoard> board;
    Clock::time_point linkedAt;
    Clock::time_point lastAnnounce;
    Clock::time_point nextLine;
    bool announcing = true;
    size_t lineNumber = 0;
    std::string pendingHalf;
};

class Simulator {
public:
    explicit Simulator(const Options& options) : options_(options) {
        if (!options_.logFile.empty()) lines_ = ReadLines(options_.logFile);
        for (int k = 1; k <= options_.boards; ++k) {
            Board b;
            b.board = std::make_unique<SimulatedBoard>("127.0.0." + std::to_string(k + 1),
                                                       static_cast<uint16_t>(options_.linkPort),
                                                       static_cast<uint16_t>(options_.port));
            Say(b.board->Address(), "announcing to 127.0.0.1:" + std::to_string(options_.port) + ", link on port " +
                                        std::to_string(b.board->LinkPort()));
            boards_.push_back(std::move(b));
        }
    }

    void Run() {
        const Clock::time_point start = Clock::now();
        for (;;) {
            const bool announce = Announcing(SecondsSince(start));
            for (Board& b : boards_) Step(b, announce);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    bool Announcing(double elapsed) const {
        if (options_.silentAfter < 0 || elapsed < options_.silentAfter) return true;
        if (options_.silentFor < 0) return false;
        const double cycle = options_.silentAfter + options_.silentFor;
        return std::fmod(elapsed, cycle) < options_.silentAfter;
    }

    void Step(Board& b, bool announce) {
        const Clock::time_point now = Clock::now();
        if (announce != b.announcing) {
            Say(b.board->Address(), announce ? "announcing again" : "falls silent");
            b.announcing = announce;
        }
        if (announce && now - b.lastAnnounce >= std::chrono::seconds(1)) {
            b.board->Announce();
            b.lastAnnounce = now;
        }
        if (b.board->Accept(0)) {
            Say(b.board->Address(), "link taken");
            b.linkedAt = now;
            b.nextLine = now;
            b.pendingHalf.clear();
        }
        if (!b.board->Linked()) return;
        if (options_.dropAfter >= 0 && SecondsSince(b.linkedAt) >= options_.dropAfter) {
            Say(b.board->Address(), "drops the link");
            b.board->CloseLink();
            return;
        }
        if (!b.pendingHalf.empty()) {
            Send(b, b.pendingHalf);
            b.pendingHalf.clear();
            return;
        }
        if (now < b.nextLine) return;
        b.nextLine = now + std::chrono::microseconds(static_cast<int64_t>(1e6 / options_.linesPerSecond));
        const std::string line = NextLine(b);
        if (options_.splitUtf8) {
            const size_t cut = SplitPoint(line);
            b.pendingHalf = line.substr(cut);
            Send(b, line.substr(0, cut));
        } else {
            Send(b, line);
        }
    }

    void Send(Board& b, const std::string& bytes) {
        if (!b.board->Send(bytes)) Say(b.board->Address(), "the viewer left");
    }

    std::string NextLine(Board& b) {
        ++b.lineNumber;
        if (!lines_.empty()) return lines_[(b.lineNumber - 1) % lines_.size()];
        return "[" + b.board->Address() + "] line " + std::to_string(b.lineNumber) + ": état « prêt », disc 1/1 ✓\n";
    }

    Options options_;
    std::vector<std::string> lines_;
    std::vector<Board> boards_;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        Simulator simulator(Parse(argc, argv));
        simulator.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvid-board-sim: %s\n", e.what());
        return 1;
    }
}
