/*
 * Makes volumes by running mkfs.ext4 and mount as child processes, and falls back to a direct
 * tmpfs mount when one of those steps fails. An empty kind_ records that neither worked; otherwise
 * mounted() looks in the kernel's mount table on each call, so it stays right after Unmount().
 * MoveTo() updates mountPoint_, since the destructor and Unmount() act on that path.
 */
#include "support/ScratchVolume.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace korvid_test {

namespace {

// Runs a program with its arguments, without a shell; true on exit status 0.
bool Run(const std::vector<std::string>& argv) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // Quiet: the tools' chatter is no part of a test's output.
        if (std::freopen("/dev/null", "w", stdout) && std::freopen("/dev/null", "w", stderr)) {
            ::execvp(args[0], args.data());
        }
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {}
    // A child killed by a signal counts as failed, as does the 127 used when exec fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsMountPoint(const std::string& path) {
    std::ifstream table("/proc/self/mounts");
    std::string device;
    std::string point;
    std::string rest;
    // Each entry is read as device, mount point and a remainder that is dropped.
    while (table >> device >> point && std::getline(table, rest)) {
        if (point == path) return true;
    }
    return false;
}

}  // namespace

bool PrivateMediaFolder() {
    // The static runs this once per process; a second mount would hide volumes already placed
    // under /media.
    static const bool ready = [] {
        const char* flag = std::getenv("KORVID_TEST_PRIVATE_MOUNTS");
        if (!flag || std::string(flag) != "1") return false;
        ::mkdir("/media", 0755);
        return ::mount("korvid-test-media", "/media", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
    }();
    return ready;
}

ScratchVolume::ScratchVolume(const std::string& mountPoint, const std::string& imageFolder, unsigned sizeMiB)
    : mountPoint_(mountPoint) {
    ::mkdir(mountPoint.c_str(), 0755);
    const std::string image = imageFolder + "/volume.ext4";
    // Emptying the image drops what an earlier volume left; truncate fails on a missing file,
    // which is then created.
    if (::truncate(image.c_str(), 0) != 0) std::ofstream(image).close();
    // The shift turns MiB into bytes: 64 << 20 is 67108864.
    if (::truncate(image.c_str(), static_cast<off_t>(sizeMiB) << 20) == 0 && Run({"mkfs.ext4", "-q", "-F", image}) &&
        Run({"mount", "-o", "loop", image, mountPoint})) {
        image_ = image;
        kind_ = "ext4 on a loop device";
        return;
    }
    ::unlink(image.c_str());
    const std::string options = "size=" + std::to_string(sizeMiB) + "m";
    if (::mount("korvid-test-drive", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        kind_ = "tmpfs";
    }
}

ScratchVolume::~ScratchVolume() {
    if (mounted()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

bool ScratchVolume::mounted() const { return !kind_.empty() && IsMountPoint(mountPoint_); }

bool ScratchVolume::MoveTo(const std::string& mountPoint) {
    ::mkdir(mountPoint.c_str(), 0755);
    if (::mount(mountPoint_.c_str(), mountPoint.c_str(), nullptr, MS_MOVE, nullptr) != 0) return false;
    // Changed only after the move succeeded, so on failure it still names the volume's real place.
    mountPoint_ = mountPoint;
    return true;
}

bool ScratchVolume::Unmount() { return ::umount(mountPoint_.c_str()) == 0; }

}  // namespace korvid_test
