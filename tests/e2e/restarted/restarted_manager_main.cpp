// The manager that a manager update starts again, in the end-to-end test of
// the demo's flow: the real application, one build newer as the published
// update is, driven through its window as the first one is in the test
// process, because a test cannot reach into another process's window. It
// does what the user does in the new window (press "Update all" to update
// the old drive) and writes what the window showed, one line each, to the
// file named by KORVID_E2E_REPORT, ending with "done".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "e2e/AppDriver.h"

namespace {

constexpr int kLongWaitMs = 60000;
const char kDriveOffer[] = "One or more Korvid drives can be updated.";

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& t : texts) all += t + " | ";
    return all;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class Report {
public:
    explicit Report(const char* path) : file_(path ? std::fopen(path, "w") : nullptr) {}
    ~Report() {
        if (file_) std::fclose(file_);
    }
    void Line(const std::string& key, const std::string& value) {
        if (!file_) return;
        std::fprintf(file_, "%s: %s\n", key.c_str(), value.c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

int Drive(korvid_test::AppDriver& app, Report& report, const std::string& oldDrive) {
    const bool offered =
        app.RunUntil([&] { return app.Shows(kDriveOffer) && app.IsEnabled("Update all"); }, kLongWaitMs);
    report.Line("title", app.Title());
    report.Line("offer", Joined(app.ShownTexts()));
    if (!offered || !app.Press("Update all")) return 1;
    const bool updated =
        app.RunUntil([&] { return Exists(oldDrive + "/korvid/launcher.txt") && !app.Shows(kDriveOffer); }, kLongWaitMs);
    report.Line("drive updated", updated ? "yes" : "no");
    report.Line("after", Joined(app.ShownTexts()));
    return updated ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Report report(std::getenv("KORVID_E2E_REPORT"));
    const char* oldDrive = std::getenv("KORVID_E2E_OLD_DRIVE");
    std::vector<std::string> args(argv + 1, argv + argc);
    report.Line("arguments", Joined(args));
    int rc = 1;
    {
        korvid_test::AppDriver app;
        if (app.Start(args) && oldDrive) rc = Drive(app, report, oldDrive);
    }
    report.Line("done", std::to_string(rc));
    return rc;
}
