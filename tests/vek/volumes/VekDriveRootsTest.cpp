/*
 * Checks how candidate folders for drives are gathered: from the text of a mounts table, from a
 * colon-separated list, and by the function that ends its result with the folders of an
 * environment variable.
 */
#include "vek/volumes/vek_drive_roots.h"

#include <gtest/gtest.h>

#include "support/EnvGuard.h"

namespace {

using Roots = std::vector<std::wstring>;

TEST(DriveRootsTest, RemovableMediaMountPointsComeFromTheMountsTable) {
    const std::string mounts =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw,nosuid 0 0\n"
        "/dev/sdb1 /media/alice/KORVID vfat rw,uid=1000 0 0\n"
        "/dev/sdc1 /run/media/bob/My\\040Stick exfat rw 0 0\n"
        "/dev/sdd1 /mnt/usb vfat rw 0 0\n"
        "/dev/sde1 /mnt vfat rw 0 0\n"
        "/dev/sdf1 /media/ vfat rw 0 0\n"
        "/dev/sdg1 /home/media/x vfat rw 0 0\n"
        "/dev/sdh1 /media/tab\\011and\\134back\\012line vfat rw 0 0\n"
        "/dev/sdi1 /media/caf\xc3\xa9 vfat rw 0 0\n"
        "/dev/sdj1 /media/not\\08octal vfat rw 0 0\n"
        "\n"
        "broken-line-without-mount-point\n"
        "/dev/sdk1 /media/last vfat rw 0 0";
    // A mount point counts when it lies below /media, /run/media or /mnt, so /mnt and /media/
    // themselves are left out. \040 is octal for 32, a space, while \08 stays as it is because 8
    // is no octal digit.
    EXPECT_EQ(drive_roots_from_mounts(mounts),
              (Roots{L"/media/alice/KORVID", L"/run/media/bob/My Stick", L"/mnt/usb", L"/media/tab\tand\\back\nline",
                     L"/media/caf\u00e9", L"/media/not\\08octal", L"/media/last"}));
    EXPECT_TRUE(drive_roots_from_mounts("").empty());
}

TEST(DriveRootsTest, FolderListIsSplitAtColons) {
    EXPECT_EQ(drive_roots_from_list("/a:/b c/::/d/"), (Roots{L"/a", L"/b c/", L"/d/"}));
    EXPECT_TRUE(drive_roots_from_list("").empty());
    EXPECT_TRUE(drive_roots_from_list(":::").empty());
    EXPECT_EQ(drive_roots_from_list("/only"), Roots{L"/only"});
}

TEST(DriveRootsTest, CandidatesEndWithTheEnvironmentFolders) {
    korvid_test::EnvGuard env("KORVID_DRIVE_ROOTS", std::string("/x/one:/x/two"));
    const Roots roots = drive_candidate_roots();
    ASSERT_GE(roots.size(), 2u);
    // Other candidates of the machine running the test may come first, so just the last two are
    // compared.
    EXPECT_EQ(Roots(roots.end() - 2, roots.end()), (Roots{L"/x/one", L"/x/two"}));

    korvid_test::EnvGuard unset("KORVID_DRIVE_ROOTS", std::nullopt);
    for (const std::wstring& root : drive_candidate_roots()) EXPECT_NE(root.rfind(L"/x/", 0), 0u);
}

}  // namespace
