/*
 * Builds a complete private environment for one end-to-end test under a temporary folder: signing
 * keys, update archives, a signed control file, two local HTTP servers, two drive folders and a
 * simulated board process. The constructor's order matters, since the control file names archives
 * that must exist and a server port known only once that server runs, and the drive paths must be
 * set before they go into the environment. Environment variables then point the program at all of
 * it. The remaining methods alter the served or cached files for failure cases.
 */
#include "e2e/DemoStack.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace korvid_test {

namespace {

const char kServerScript[] = KORVID_SOURCE_DIR "/tests/e2e/stack_server.py";
const char kDiscDb[] = KORVID_SOURCE_DIR "/tools/demo-discdb";

// Inside single quotes the shell treats everything literally except the quote itself, so that one
// is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command line of the test's own making; throws with its output when
// it fails.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // The output is read to its end before this wait, so a talkative command cannot block on a
    // full pipe. Any status but zero counts as failure, whether an exit code or a signal.
    int status = pclose(pipe);
    if (status != 0) throw std::runtime_error(command + " failed:\n" + out);
    return out;
}

std::string Join(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += Quote(a) + " ";
    return line;
}

}  // namespace

const char DemoStack::kBoardAddress[] = "127.0.0.2";

DemoStack::DemoStack(const StackOptions& options) : options_(options) {
    served_ = dir_.mkdir("served");
    dir_.mkdir("served/updates");
    dir_.mkdir("served/files");
    dir_.mkdir("keys");
    dir_.mkdir("home");
    Publish({"keygen", "--private", dir_.file("keys/private.pem"), "--public", dir_.file("keys/public.pem")});
    MakeLauncherArchive();
    MakeManagerArchive();
    updates_ = std::make_unique<LocalHttpServer>(served_, kServerScript);
    discdb_ = std::make_unique<LocalHttpServer>(kDiscDb, kServerScript);

    const std::string base = "http://127.0.0.1:" + std::to_string(updates_->port()) + "/files/";
    // With offerManager the control file lists the next version; otherwise it lists
    // KORVID_TEST_VERSION itself.
    const std::string manager = options_.offerManager ? KORVID_TEST_NEXT_VERSION : KORVID_TEST_VERSION;
    std::vector<std::string> control = {"control", "--out", dir_.file("control.json")};
    // Each pass adds six arguments: --item, the channel, then name, version, archive path and
    // download address. Two channels with two items each make 24, and both channels offer the same
    // archives.
    for (const char* channel : {"dev", "stable"}) {
        for (const std::vector<std::string>& item :
             {std::vector<std::string>{"pi", "2.0.0", dir_.file("served/files/korvid_launcher.zip"),
                                       base + "korvid_launcher.zip"},
              std::vector<std::string>{"linux_x86", manager, dir_.file("served/files/korvid_manager.zip"),
                                       base + "korvid_manager.zip"}}) {
            control.push_back("--item");
            control.push_back(channel);
            control.insert(control.end(), item.begin(), item.end());
        }
    }
    Publish(control);
    Publish({"envelope", "--key", dir_.file("keys/private.pem"), "--name", "control.json", "--in",
             dir_.file("control.json"), "--out", dir_.file("served/updates/control.json.pk3")});
    // This copy lies outside the served folder, so it survives TamperEnvelope and can still be put
    // in the cache by CacheGoodEnvelope.
    Run("cp " + Quote(dir_.file("served/updates/control.json.pk3")) + " " + Quote(dir_.file("good.pk3")));

    MakeDrives();
    StartBoard();
    // The guards are kept in env_, so the settings last as long as the stack does. The board was
    // forked earlier and does not see them.
    auto set = [this](const char* name, const std::string& value) {
        env_.push_back(std::make_unique<EnvGuard>(name, value));
    };
    set("XDG_DATA_HOME", dir_.file("home"));
    set("KORVID_UPDATE_SERVER", "127.0.0.1:" + std::to_string(updates_->port()));
    set("KORVID_DISCDB_SERVER", "127.0.0.1:" + std::to_string(discdb_->port()));
    set("KORVID_UPDATE_KEY", dir_.file("keys/public.pem"));
    set("KORVID_DRIVE_ROOTS", currentDrive_ + ":" + oldDrive_);
}

DemoStack::~DemoStack() {
    // The check matters because kill with 0 or -1 would signal a whole group of processes, the
    // test included. Waiting afterwards reaps the child, so it has really ended before the next
    // stack starts.
    if (board_ > 0) {
        kill(board_, SIGTERM);
        waitpid(board_, nullptr, 0);
    }
}

std::string DemoStack::Publish(const std::vector<std::string>& args) const {
    return Run(Quote(KORVID_PUBLISH_TOOL) + " " + Join(args));
}

void DemoStack::MakeLauncherArchive() const {
    dir_.write("launcher/korvid/launcher.txt", "Korvid board software 2.0.0\n");
    // Zipping from inside the launcher folder makes the entry names start with korvid/ instead of
    // the temporary path.
    Run("cd " + Quote(dir_.file("launcher")) + " && zip -q -r -X " +
        Quote(dir_.file("served/files/korvid_launcher.zip")) + " korvid");
}

void DemoStack::MakeManagerArchive() const {
    Run(Quote(KORVID_SOURCE_DIR "/tools/make-manager-update") + " --program " + Quote(options_.managerProgram) + " " +
        Quote(KORVID_BUILD_DIR) + " " + Quote(dir_.file("served/files/korvid_manager.zip")));
}

void DemoStack::MakeDrives() {
    currentDrive_ = dir_.file("drive-current");
    oldDrive_ = dir_.file("drive-old");
    for (const std::string& drive : {currentDrive_, oldDrive_}) {
        Run(Quote(KORVID_DEMO_DRIVE_TOOL) + " " + Quote(drive));
    }
    // Written after the drive tool has run, so these versions are the ones that stand. The current
    // drive holds 2.0.0, equal to the launcher version in the control file, and the old one 1.0.0,
    // which is behind it.
    dir_.write("drive-current/korvid/manifest.json.txt", "{\"version\": {\"major\": 2, \"minor\": 0, \"build\": 0}}\n");
    dir_.write("drive-old/korvid/manifest.json.txt", "{\"version\": {\"major\": 1, \"minor\": 0, \"build\": 0}}\n");
}

void DemoStack::StartBoard() {
    std::string log = dir_.write("board.txt", "Seeking to frame 1200\nDisc loaded\n");
    std::vector<std::string> args = {KORVID_BOARD_SIM_TOOL, "--boards", "1", "--log", log};
    // The pointers lead into args and end with the null that execv needs. All of it is prepared
    // before the fork, leaving the child little to do but replace itself.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    board_ = fork();
    if (board_ == 0) {
        // Goes with the test, even one that dies, so that no board keeps
        // the port from the next test.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the test process's exit
        // handlers or flushing its copied output buffers a second time.
        _exit(127);
    }
    if (board_ < 0) throw std::runtime_error("cannot start the board simulator");
}

// The path lies under the folder that the constructor sets as XDG_DATA_HOME.
std::string DemoStack::CacheFile(const std::string& name) const { return dir_.file("home/KorvidCache/" + name); }

std::string DemoStack::DriveManifest(const std::string& drive) const { return drive + "/korvid/manifest.json.txt"; }

std::string DemoStack::MakeUserInstall() const {
    std::string install = dir_.mkdir("install");
    // The program and its pictures are copied side by side into a folder of their own, so a test
    // can change this install without touching the build folder. The result is the folder, not the
    // program's path.
    Run("cp " + Quote(KORVID_BUILD_DIR "/korvid-manager") + " " + Quote(install) + " && cp -r " +
        Quote(KORVID_BUILD_DIR "/manager_pics") + " " + Quote(install));
    return install;
}

void DemoStack::TamperEnvelope() const {
    // A payload changed after signing: the same envelope with a different
    // control file inside, signed by a key the program does not trust.
    Publish({"keygen", "--private", dir_.file("keys/other.pem"), "--public", dir_.file("keys/other_pub.pem")});
    // Replaces the served envelope in place. KORVID_UPDATE_KEY still names the first public key,
    // which does not match this signature.
    Publish({"envelope", "--key", dir_.file("keys/other.pem"), "--name", "control.json", "--in",
             dir_.file("control.json"), "--out", dir_.file("served/updates/control.json.pk3")});
}

void DemoStack::CutNextDownload(const std::string& servedName) const {
    // The marker is an empty file beside the served one: korvid_launcher.zip gets
    // korvid_launcher.zip.cut. The name is relative to served/files.
    dir_.write("served/files/" + servedName + ".cut", "");
}

void DemoStack::CacheGoodEnvelope() const {
    // The cache folder has to exist first, since cp does not create it.
    dir_.mkdir("home/KorvidCache");
    Run("cp " + Quote(dir_.file("good.pk3")) + " " + Quote(CacheFile("control.json.pk3")));
}

}  // namespace korvid_test
