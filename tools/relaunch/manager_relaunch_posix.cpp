// The relaunch program of a manager update on Linux. The manager starts it
// from the extracted update folder as it exits:
//
//   manager_vistaster.exe -manager_dir DIR [-relaunch_args ARG...]
//
// It waits for the manager to end, puts every file of the update folder over
// the installed one in DIR and starts DIR/korvid-manager again with ARG....
// Each file is first written beside its target and only renamed over it once
// every file has been written, so a failure leaves the old program whole.
// A folder the user cannot write (a system-wide install) is left alone: such
// an install is updated by the system's package manager.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <dirent.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char kProgramName[] = "korvid-manager";
const char kSelfName[] = "manager_vistaster.exe";
const char kTempSuffix[] = ".korvid-update";
const char kTitle[] = "Korvid Manager update";
constexpr int kWaitSeconds = 60;

struct Args {
    std::string managerDir;
    std::vector<std::string> relaunchArgs;
};

struct Staged {
    std::string temp;
    std::string target;
};

// Shown in a message box when a display is there, always on the error stream.
void Tell(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    int argc = 1;
    char name[] = "manager_vistaster";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return;
    wxMessageBox(wxString::FromUTF8(text), kTitle, wxOK | wxICON_INFORMATION);
    wxEntryCleanup();
}

bool ParseArgs(int argc, char** argv, Args* out) {
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "-manager_dir") == 0) {
        out->managerDir = argv[i + 1];
        i += 2;
    }
    if (out->managerDir.empty()) return false;
    if (i < argc) {
        if (std::strcmp(argv[i], "-relaunch_args") != 0) return false;
        for (++i; i < argc; ++i) out->relaunchArgs.push_back(argv[i]);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ExeOfProcess(pid_t pid) {
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out(real);
    free(real);
    return out;
}

// The manager starts us and then ends; we are handed to another parent when
// it has. Only a parent that is the installed manager is waited for, so that
// running this program by hand never waits on the shell.
void WaitForManager(const std::string& managerDir) {
    pid_t parent = getppid();
    std::string installed = RealPath(managerDir + "/" + kProgramName);
    if (ExeOfProcess(parent) != installed) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    while (getppid() == parent && kill(parent, 0) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool IsUserLocalInstall(const std::string& managerDir) {
    struct stat st {};
    std::string program = managerDir + "/" + kProgramName;
    if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(managerDir.c_str(), W_OK | X_OK) == 0 && access(program.c_str(), W_OK) == 0;
}

bool ListFiles(const std::string& root, const std::string& rel, std::vector<std::string>* out) {
    std::string folder = rel.empty() ? root : root + "/" + rel;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string relName = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        if (lstat((root + "/" + relName).c_str(), &st) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!ListFiles(root, relName, out)) {
                ok = false;
                break;
            }
        } else if (S_ISREG(st.st_mode)) {
            if (relName != kSelfName) out->push_back(relName);
        }
        // Links and special files have no place in an update: skipped.
    }
    closedir(dir);
    return ok;
}

bool MakeFolders(const std::string& base, const std::string& rel) {
    size_t pos = 0;
    while ((pos = rel.find('/', pos)) != std::string::npos) {
        std::string folder = base + "/" + rel.substr(0, pos);
        struct stat st {};
        if (lstat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
        } else if (mkdir(folder.c_str(), 0755) != 0) {
            return false;
        }
        ++pos;
    }
    return true;
}

// Written new (never through an entry that is already there) with the
// source's permission bits, less any set-id bits.
bool CopyBeside(const std::string& from, const std::string& temp) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    fstat(in, &st);
    unlink(temp.c_str());
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(in, buf, sizeof(buf));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ok = ok && fchmod(out, st.st_mode & 0777) == 0 && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) unlink(temp.c_str());
    return ok;
}

void Discard(const std::vector<Staged>& staged) {
    for (const Staged& s : staged) unlink(s.temp.c_str());
}

bool Install(const std::string& updateDir, const std::string& managerDir, std::string* error) {
    std::vector<std::string> files;
    if (!ListFiles(updateDir, "", &files)) {
        *error = "The update folder " + updateDir + " could not be read.";
        return false;
    }
    std::vector<Staged> staged;
    for (const std::string& rel : files) {
        Staged s{managerDir + "/" + rel + kTempSuffix, managerDir + "/" + rel};
        if (!MakeFolders(managerDir, rel) || !CopyBeside(updateDir + "/" + rel, s.temp)) {
            *error = "Could not write " + s.target + ": " + std::strerror(errno);
            Discard(staged);
            return false;
        }
        staged.push_back(s);
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (rename(staged[i].temp.c_str(), staged[i].target.c_str()) != 0) {
            *error = "Could not replace " + staged[i].target + ": " + std::strerror(errno);
            Discard(std::vector<Staged>(staged.begin() + static_cast<long>(i), staged.end()));
            return false;
        }
    }
    return true;
}

bool StartManager(const Args& args) {
    std::string program = args.managerDir + "/" + kProgramName;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args.relaunchArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) errno = rc;
    return rc == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!ParseArgs(argc, argv, &args)) {
        std::fprintf(stderr, "usage: %s -manager_dir DIR [-relaunch_args ARG...]\n", kSelfName);
        return 64;
    }
    std::string updateDir = FolderOf(RealPath("/proc/self/exe"));
    WaitForManager(args.managerDir);
    if (!IsUserLocalInstall(args.managerDir)) {
        Tell("A newer Korvid Manager has been downloaded, but this copy of the program in " + args.managerDir +
             " cannot be changed by your user. Please update it with your system's package manager.");
        return 2;
    }
    std::string error;
    if (!Install(updateDir, args.managerDir, &error)) {
        Tell("The Korvid Manager update could not be installed; the program is unchanged.\n" + error);
        StartManager(args);
        return 1;
    }
    if (!StartManager(args)) {
        Tell("Korvid Manager was updated but could not be started again: " + std::string(std::strerror(errno)));
        return 1;
    }
    return 0;
}
