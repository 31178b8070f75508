// The disc and player ID database against a hostile server on 127.0.0.1
// (python3 -m http.server serving a folder of its own): the peak memory of
// one attempt, for
//
// 1. two files just inside the size limit, packed with as many distinct IDs
//    as the limit allows (every name empty), the costliest answer the limit
//    lets through;
// 2. two 16 MiB files of the same kind, which are refused.
//
// Each case runs in a child process of its own, so each peak is its own.
// Printed: the peak resident memory against the 300 MB budget, and the
// names each attempt kept. Goal: every ratio below 1.
//
// Usage: id_database_bench
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/StaticFileServer.h"
#include "support/TempDir.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/IdDatabaseFetch.h"

namespace {

constexpr double kBudgetMb = 300.0;

long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) return std::atol(line.c_str() + key.size() + 1);
    }
    return -1;
}

// {"1":"","2":"",...} up to bytes long.
std::string DenseFile(size_t bytes) {
    std::string text = "{";
    for (uint32_t id = 1;; ++id) {
        const std::string member = (id > 1 ? ",\"" : "\"") + std::to_string(id) + "\":\"\"";
        if (text.size() + member.size() + 1 > bytes) break;
        text += member;
    }
    return text + "}";
}

// Runs one attempt in a child; answers its peak in kilobytes.
void RunCase(const char* name, size_t bytes) {
    korvid_test::TempDir folder;
    folder.mkdir("ldimage");
    const std::string text = DenseFile(bytes);
    folder.write("ldimage/discids.php", text);
    folder.write("ldimage/playerids.php", text);
    korvid_test::StaticFileServer server(folder.path());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const long before = StatusKb("VmHWM");
        IdDatabaseFetch fetch("http://" + server.Address() + "/ldimage/discids.php",
                              "http://" + server.Address() + "/ldimage/playerids.php");
        while (!fetch.Finished()) VekTimerUtil::MakeDelay(5);
        const IdDatabaseFetch::Result result = fetch.TakeResult();
        const double peakMb = StatusKb("VmHWM") / 1024.0;
        std::printf("%-34s file %5.1f MiB  names %7zu + %7zu  peak %6.1f MB (start %5.1f)  ratio to budget %.2f%s\n",
                    name, bytes / 1048576.0, result.discNames.size(), result.playerNames.size(), peakMb,
                    before / 1024.0, peakMb / kBudgetMb, result.log.empty() ? "" : "  (refused)");
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main() {
    std::printf("ID database attempt, peak resident memory against a %.0f MB budget\n", kBudgetMb);
    RunCase("at the limit, densest content", IdDatabaseFetch::kMaxFileBytes);
    RunCase("16 MiB, densest content", 16u << 20);
    return 0;
}
