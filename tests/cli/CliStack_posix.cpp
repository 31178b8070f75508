/*
 * Builds a small world of servers, keys, archives and drives in a temporary folder and points the
 * environment at it. The constructor's order matters: keys come before signing, the update
 * server's port before the URLs in the control file, and the drives before the variable that lists
 * them. Outside tools do most of the work through Run, which throws on failure, so a broken setup
 * stops the test early. A program started later picks all of this up from its environment, so
 * changes such as SilenceUpdateServer must come before that start.
 */
#include "cli/CliStack_posix.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace korvid_test {

namespace {

const char kServerScript[] = KORVID_SOURCE_DIR "/tests/e2e/stack_server.py";
const char kDiscDb[] = KORVID_SOURCE_DIR "/tools/demo-discdb";

// Makes one shell word of s. A single quote closes the quoting, adds an escaped quote and opens it
// again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose gives 0 only for a clean exit with status 0. The output goes into the exception,
    // since nothing else would show why the tool failed.
    if (pclose(pipe) != 0) throw std::runtime_error(command + " failed:\n" + out);
    return out;
}

// A loopback port that was free a moment ago: nothing listens there.
int UnusedPort() {
    // The port in the zeroed address is 0, so bind lets the system choose a free one and
    // getsockname reads it back. The socket never listens and is closed at once.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

}  // namespace

CliStack::CliStack(size_t launcherBytes) {
    dir_.mkdir("served/updates");
    dir_.mkdir("served/files");
    dir_.mkdir("keys");
    dir_.mkdir("home");
    Publish({"keygen", "--private", dir_.file("keys/private.pem"), "--public", dir_.file("keys/public.pem")});
    dir_.write("launcher/korvid/launcher.txt", "Korvid board software 2.0.0\n");
    dir_.write("launcher/korvid/firmware.bin", std::string(launcherBytes, '\x5a'));
    // The cd makes the names in the archive start with korvid/. With -0 the data is stored
    // uncompressed, so launcherBytes also sets the archive's size; otherwise the repeated byte
    // would shrink to almost nothing.
    Run("cd " + Quote(dir_.file("launcher")) + " && zip -q -r -X -0 " +
        Quote(dir_.file("served/files/korvid_launcher.zip")) + " korvid");
    updates_ = std::make_unique<LocalHttpServer>(dir_.file("served"), kServerScript);
    discdb_ = std::make_unique<LocalHttpServer>(kDiscDb, kServerScript);
    const std::string base = "http://127.0.0.1:" + std::to_string(updates_->port()) + "/files/";
    const std::string archive = dir_.file("served/files/korvid_launcher.zip");
    std::vector<std::string> control = {"control", "--out", dir_.file("control.json")};
    // Each channel gets both items, and each item adds six arguments: --item, the channel, then
    // the four strings of the list.
    for (const char* channel : {"dev", "stable"}) {
        for (const std::vector<std::string>& item :
             {std::vector<std::string>{"pi", "2.0.0", archive, base + "korvid_launcher.zip"},
              std::vector<std::string>{"linux_x86", KORVID_TEST_NEXT_VERSION, archive, base + "korvid_manager.zip"}}) {
            control.push_back("--item");
            control.push_back(channel);
            control.insert(control.end(), item.begin(), item.end());
        }
    }
    Publish(control);
    Publish({"envelope", "--key", dir_.file("keys/private.pem"), "--name", "control.json", "--in",
             dir_.file("control.json"), "--out", dir_.file("served/updates/control.json.pk3")});
    MakeDrives();
    // The guards are kept in env_ because a local one would undo its variable when the lambda
    // returns.
    auto set = [this](const char* name, const std::string& value) {
        env_.push_back(std::make_unique<EnvGuard>(name, value));
    };
    set("XDG_DATA_HOME", dir_.file("home"));
    set("KORVID_UPDATE_SERVER", "127.0.0.1:" + std::to_string(updates_->port()));
    set("KORVID_DISCDB_SERVER", "127.0.0.1:" + std::to_string(discdb_->port()));
    set("KORVID_UPDATE_KEY", dir_.file("keys/public.pem"));
    set("KORVID_DRIVE_ROOTS", currentDrive_ + ":" + oldDrive_);
}

CliStack::~CliStack() {
    // The mounts must go before the members are destroyed, as dir_ cannot be emptied through a
    // read-only mount.
    for (const std::string& mount : mounts_) Run("umount " + Quote(mount));
    // Without boards the value stays -1, and kill with -1 would signal every process the user may
    // signal.
    if (boards_ > 0) {
        kill(boards_, SIGTERM);
        waitpid(boards_, nullptr, 0);
    }
}

std::string CliStack::DriveManifest(const std::string& drive) const {
    return ReadFileBytes(drive + "/korvid/manifest.json.txt");
}

std::string CliStack::PolicyText(const std::string& drive) const {
    return ReadFileBytes(drive + "/disc/policy.json.txt");
}

std::string CliStack::Publish(const std::vector<std::string>& args) const {
    std::string line = Quote(KORVID_PUBLISH_TOOL);
    for (const std::string& a : args) line += " " + Quote(a);
    return Run(line);
}

void CliStack::MakeDrives() {
    currentDrive_ = dir_.file("drive-current");
    oldDrive_ = dir_.file("drive-old");
    for (const std::string& drive : {currentDrive_, oldDrive_}) {
        Run(Quote(KORVID_DEMO_DRIVE_TOOL) + " " + Quote(drive));
    }
    // Both drives come from the same tool, so these manifests alone make one current at 2.0.0 and
    // the other old at 1.0.0.
    dir_.write("drive-current/korvid/manifest.json.txt", "{\"version\": {\"major\": 2, \"minor\": 0, \"build\": 0}}\n");
    dir_.write("drive-old/korvid/manifest.json.txt", "{\"version\": {\"major\": 1, \"minor\": 0, \"build\": 0}}\n");
}

void CliStack::TamperEnvelope() const {
    // The new envelope is well formed and holds the same control.json, but KORVID_UPDATE_KEY still
    // names the first public key, so its signature cannot match.
    Publish({"keygen", "--private", dir_.file("keys/other.pem"), "--public", dir_.file("keys/other_pub.pem")});
    Publish({"envelope", "--key", dir_.file("keys/other.pem"), "--name", "control.json", "--in",
             dir_.file("control.json"), "--out", dir_.file("served/updates/control.json.pk3")});
}

void CliStack::SilenceUpdateServer() {
    env_.push_back(std::make_unique<EnvGuard>("KORVID_UPDATE_SERVER", "127.0.0.1:" + std::to_string(UnusedPort())));
}

void CliStack::StartBoards() {
    std::vector<std::string> args = {KORVID_BOARD_SIM_TOOL, "--boards", "2", "--lines-per-second", "20"};
    std::vector<char*> argv;
    // These pointers reach into args, which must not change or go away before execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    boards_ = fork();
    if (boards_ == 0) {
        // Ends the simulator even when the test dies without running the destructor.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (boards_ < 0) throw std::runtime_error("cannot start the board simulator");
}

void CliStack::MakeReadOnly(const std::string& drive) {
    // The folder is first mounted onto itself, because only a mount point can be remounted
    // read-only.
    Run("mount --bind " + Quote(drive) + " " + Quote(drive) + " && mount -o remount,bind,ro " + Quote(drive));
    mounts_.push_back(drive);
}

bool CliStack::InPrivateNamespace() { return std::getenv("KORVID_TEST_PRIVATE_NAMESPACE") != nullptr; }

}  // namespace korvid_test
