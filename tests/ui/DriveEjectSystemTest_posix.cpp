// The real eject (ui_eject_drive) on a real volume: an ext4 image on a loop
// device (a tmpfs where loop devices are not allowed) mounted under /media in
// the private mount namespace tests/CMakeLists.txt starts these tests in,
// under a session bus of their own. GIO's volume monitor is the system's
// (UDisks2 through gvfs where the machine runs them, else GLib's own watch of
// the mount table); its answers arrive through the toolkit's event loop,
// which the test runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/ScratchVolume.h"
#include "support/TempDir.h"
#include "support/desktop/PumpUntil.h"
#include "ui/ui_eject.h"
#include "vek/text/vekm_utf8.h"
#include "vek/volumes/vek_volume.h"

namespace {

constexpr long kAnswerLimitMs = 20000;

class DriveEjectSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!korvid_test::PrivateMediaFolder()) {
            GTEST_SKIP() << "needs the private mount namespace of the ctest entry ui_drive_eject";
        }
        volume.emplace(dir.mkdir("stage"), dir.mkdir("image"));
        if (!volume->mounted() || volume->image().empty()) {
            // GIO counts a tmpfs among the system's own mounts and offers no
            // eject for it; a drive needs a device behind it.
            GTEST_SKIP() << "this machine mounts no loop device";
        }
        dir.write("stage/korvid/manifest.json.txt", "{}");
        dir.mkdir("stage/disc");
        ASSERT_TRUE(volume->MoveTo(mountPoint));
    }

    // Ejects and waits for the answer.
    bool Eject(std::string& reason) {
        std::optional<bool> answer;
        ui_eject_drive(Root(), [&](bool ejected, const std::string& why) {
            answer = ejected;
            reason = why;
        });
        EXPECT_TRUE(korvid_test::PumpUntil([&] { return answer.has_value(); }, kAnswerLimitMs)) << "no answer";
        return answer.value_or(false);
    }

    std::wstring Root() const { return vekm::FromUTF8ExW(mountPoint + "/"); }

    const std::string mountPoint = "/media/KORVID_EJECT";
    korvid_test::TempDir dir;
    std::optional<korvid_test::ScratchVolume> volume;
};

TEST_F(DriveEjectSystemTest, AMountedDriveIsEjectedThroughTheVolumeService) {
    SCOPED_TRACE(volume->kind());
    ASSERT_TRUE(vek_is_volume_root(Root()));
    std::string reason;
    EXPECT_TRUE(Eject(reason)) << reason;
    EXPECT_FALSE(volume->mounted());
    EXPECT_FALSE(vek_is_volume_root(Root()));
}

// A program with a file open on the drive keeps it: the system says why.
TEST_F(DriveEjectSystemTest, ADriveWithAFileOpenElsewhereIsRefusedWithTheSystemsReason) {
    SCOPED_TRACE(volume->kind());
    const int fd = ::open((mountPoint + "/korvid/manifest.json.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string reason;
    EXPECT_FALSE(Eject(reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(volume->mounted());
    ::close(fd);
}

}  // namespace
