// The manager's own download in the running program: the real application,
// its window and its main loop, against a local python3 -m http.server that
// holds a control file signed with a key made here, a small launcher archive
// and a large manager archive. Once the launcher archive has come by itself,
// "Update all" is pressed; the bench notes when the manager archive in the
// cache folder reaches its full length.
//
// Downloads advance one Downloader step (at most 4096 bytes) per tick of the
// window's 1 ms timer, so the ceiling is 4096 bytes times the tick rate that
// the toolkit really delivers. That rate is measured in the same run by a
// second 1 ms timer in the same main loop, over the same interval. Printed:
// the wall-clock download rate, the measured tick rate, the ceiling and the
// ratio of the two rates. Goal: at least 0.9.
//
// Usage: xvfb-run -a build/bench/self_update_bench [MiB]   (default 16)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "app/MyApp.h"
#include "support/EnvGuard.h"
#include "support/desktop/FindButton.h"
#include "support/StaticFileServer.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "vek/text/vekm_bytes.h"
#include "worker/EnvelopeFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Sha512Hex(const std::string& bytes) {
    return vekm::bin2hex(korvid_test::Digest(EVP_sha512(), bytes).data(), 64);
}

std::string Section(const char* version, const std::string& bytes, const std::string& url) {
    std::ostringstream out;
    out << R"({"ver": )" << version << R"(, "sha512": ")" << Sha512Hex(bytes) << R"(", "length": )" << bytes.size()
        << R"(, "url": ")" << url << R"("})";
    return out.str();
}

long long FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

using korvid_test::FindButton;

struct Figures {
    bool pressed = false;
    bool done = false;
    Clock::time_point pressedAt;
    Clock::time_point doneAt;
    unsigned long ticksAtPress = 0;
    unsigned long ticksAtDone = 0;
};

// Ticks beside the window's timer: presses "Update all" when it is offered
// and notes when the manager archive is complete.
class Probe : public wxTimer {
public:
    Probe(std::string launcherManifest, std::string managerArchive, long long length, Figures* figures)
        : launcherManifest_(std::move(launcherManifest)),
          managerArchive_(std::move(managerArchive)),
          length_(length),
          figures_(figures),
          started_(Clock::now()) {}

    void Notify() override {
        ++ticks_;
        wxWindow* window = wxTheApp->GetTopWindow();
        if (!window || figures_->done) return;
        if (Clock::now() - started_ > std::chrono::minutes(5)) {
            std::fprintf(stderr, "self_update_bench: gave up after 5 minutes\n");
            window->Close(true);
            return;
        }
        if (!figures_->pressed) {
            wxButton* button = FindButton(window, "Update all");
            if (button && button->IsShownOnScreen() && button->IsEnabled() && FileSize(launcherManifest_) > 0) {
                figures_->pressed = true;
                figures_->pressedAt = Clock::now();
                figures_->ticksAtPress = ticks_;
                wxMouseEvent press(wxEVT_LEFT_DOWN);
                press.SetEventObject(button);
                button->HandleWindowEvent(press);
            }
            return;
        }
        if (FileSize(managerArchive_) == length_) {
            figures_->done = true;
            figures_->doneAt = Clock::now();
            figures_->ticksAtDone = ticks_;
        }
    }

private:
    std::string launcherManifest_;
    std::string managerArchive_;
    long long length_;
    Figures* figures_;
    Clock::time_point started_;
    unsigned long ticks_ = 0;
};

// The real application with the probe started beside its window; message
// boxes go to standard error.
class BenchApp : public MyApp {
public:
    BenchApp(std::string launcherManifest, std::string managerArchive, long long length, Figures* figures)
        : probe_(std::move(launcherManifest), std::move(managerArchive), length, figures) {}

    bool OnInit() override {
        if (!MyApp::OnInit()) return false;
        probe_.Start(1, wxTIMER_CONTINUOUS);
        return true;
    }
    int OnExit() override {
        probe_.Stop();
        return MyApp::OnExit();
    }

protected:
    void ShowStartupException(const wxString& message) override {
        std::fprintf(stderr, "start-up failed: %s\n", message.utf8_string().c_str());
    }
    void ShowMessage(const wxString& text, const wxString& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.utf8_string().c_str(), text.utf8_string().c_str());
    }

private:
    Probe probe_;
};

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::atol(argv[1]) : 16;
    korvid_test::TempDir data;
    korvid_test::TempDir www;

    // The manager archive: the stand-in relaunch program and a large file of
    // random bytes, stored, so that the archive is as large as its content.
    korvid_test::TempDir content;
    const std::string script = content.write("manager_vistaster.exe", "#!/bin/sh\nexit 0\n");
    chmod(script.c_str(), 0755);
    std::string payload(static_cast<size_t>(mib) << 20, '\0');
    std::mt19937 random(7);
    for (char& c : payload) c = static_cast<char>(random());
    content.write("korvid-manager.bin", payload);
    www.mkdir("files");
    www.mkdir("updates");
    korvid_test::MakeZipCommand(content.path(), www.file("files/korvid_manager_linux.zip"), {"-0", "-q"});
    korvid_test::MakeZipPython(www.file("files/korvid_launcher.zip"), {{"korvid/launcher.txt", "launcher\n"}});
    const std::string manager = korvid_test::ReadFileBytes(www.file("files/korvid_manager_linux.zip"));
    const std::string launcher = korvid_test::ReadFileBytes(www.file("files/korvid_launcher.zip"));

    korvid_test::StaticFileServer server(www.path());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/files/";
    const std::string channel =
        R"({"manager": {"linux_x86": )" +
        Section(R"({"major": 9, "minor": 9, "build": 9})", manager, base + "korvid_manager_linux.zip") +
        R"(}, "launcher": {"pi": )" +
        Section(R"({"major": 2, "minor": 0, "build": 0})", launcher, base + "korvid_launcher.zip") + "}}";
    korvid_test::EnvelopeRecipe envelope;
    envelope.payload = R"({"v1": {"dev": )" + channel + R"(, "stable": )" + channel + "}}";
    korvid_test::WriteEnvelopeZip(www.file("updates/control.json.pk3"), "control.json",
                                  korvid_test::MakeEnvelope(envelope));
    const std::string key = data.write("keys/update.pem", korvid_test::PublicPem(korvid_test::SigningKey()));

    korvid_test::EnvGuard xdg("XDG_DATA_HOME", data.path());
    korvid_test::EnvGuard updateServer("KORVID_UPDATE_SERVER", server.Address());
    korvid_test::EnvGuard updateKey("KORVID_UPDATE_KEY", key);

    Figures figures;
    auto* app =
        new BenchApp(data.file("KorvidCache/manifest.json.txt"), data.file("KorvidCache/korvid_manager_linux.zip"),
                     static_cast<long long>(manager.size()), &figures);
    wxApp::SetInstance(app);
    static char name[] = "korvid-manager";
    char* args[] = {name, nullptr};
    int count = 1;
    wxEntry(count, args);

    if (!figures.done) {
        std::fprintf(stderr, "self_update_bench: the manager download did not complete\n");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(figures.doneAt - figures.pressedAt).count();
    const double ticksPerSecond = static_cast<double>(figures.ticksAtDone - figures.ticksAtPress) / seconds;
    const double rate = static_cast<double>(manager.size()) / seconds;
    const double ceiling = 4096.0 * ticksPerSecond;
    std::printf("manager archive      %zu bytes in %.2f s\n", manager.size(), seconds);
    std::printf("download rate        %.0f bytes/s\n", rate);
    std::printf("timer ticks          %.0f per second (1 ms asked)\n", ticksPerSecond);
    std::printf("ceiling              %.0f bytes/s (4096 bytes per tick)\n", ceiling);
    std::printf("ratio to ceiling     %.3f (goal at least 0.9)\n", rate / ceiling);
    return 0;
}
