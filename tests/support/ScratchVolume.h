#pragma once
// A real file system mounted for a test, where the machine allows it: an
// ext4 image on a loop device, else a tmpfs. Mounting needs a private mount
// namespace, so that nothing outside the test ever sees the volumes: the
// tests that use this run under `unshare -m` (see tests/CMakeLists.txt),
// which sets KORVID_TEST_PRIVATE_MOUNTS=1, and skip themselves elsewhere.
// POSIX only; on Windows nothing mounts and every test using it skips.
#include <string>

namespace korvid_test {

// True inside the private mount namespace the tests are started in. The
// first call also lays a fresh tmpfs over /media there, so that the drive
// discovery sees the test's volumes and nothing of the machine's.
bool PrivateMediaFolder();

class ScratchVolume {
public:
    // Makes mountPoint and mounts a new, empty volume of sizeMiB there; the
    // ext4 image is kept in imageFolder. mounted() says whether it worked.
    ScratchVolume(const std::string& mountPoint, const std::string& imageFolder, unsigned sizeMiB = 64);
    // Unmounts it (lazily, should a test have left a file open) if still
    // mounted.
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    bool mounted() const;
    // "ext4 on a loop device" or "tmpfs", for messages.
    const std::string& kind() const { return kind_; }
    const std::string& mountPoint() const { return mountPoint_; }
    // The ext4 image file behind the loop device; empty for a tmpfs.
    const std::string& image() const { return image_; }
    // Moves the mounted volume, contents and all, to another mount point
    // (made if missing) in one step, so that whoever watches sees a volume
    // arrive there ready, as when a prepared stick is plugged in.
    bool MoveTo(const std::string& mountPoint);
    // Unmounts as `umount` would; false when the system refuses.
    bool Unmount();

private:
    std::string mountPoint_;
    std::string image_;
    std::string kind_;
};

}  // namespace korvid_test
