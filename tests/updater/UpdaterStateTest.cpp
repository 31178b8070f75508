/*
 * Checks the updater's record store on its own: downloads are keyed by package and installs by a
 * folder string, and a record of either kind makes the store count as active. Each test creates
 * its own instance and relies on it starting empty, with the manifest cache flag off.
 */
#include <gtest/gtest.h>

#include "support/Matchers.h"
#include "updater/UpdaterState.h"

namespace {

TEST(UpdaterStateTest, RecordsAreFoundReplacedAndDeletedByKey) {
    auto state = UpdaterState::CreateInstance();
    EXPECT_FALSE(state->AnyDownloadOrInstallIsActive());
    EXPECT_EQ(state->FindDownload(UPDATE_PACKAGE_MANAGER), nullptr);

    DownloadState download;
    download.expectedLength = 5;
    state->InsertDownload(UPDATE_PACKAGE_LAUNCHER, download);
    EXPECT_TRUE(state->AnyDownloadOrInstallIsActive());
    EXPECT_EQ(state->FindDownload(UPDATE_PACKAGE_MANAGER), nullptr);
    ASSERT_NE(state->FindDownload(UPDATE_PACKAGE_LAUNCHER), nullptr);
    download.expectedLength = 7;
    // A second insert under the same key replaces the first record, 7 in place of 5, so the single
    // delete below is enough to empty the store.
    state->InsertDownload(UPDATE_PACKAGE_LAUNCHER, download);
    EXPECT_EQ(state->FindDownload(UPDATE_PACKAGE_LAUNCHER)->expectedLength, 7);
    state->DeleteDownload(UPDATE_PACKAGE_LAUNCHER);
    EXPECT_FALSE(state->AnyDownloadOrInstallIsActive());

    InstallState install;
    install.targetFolder = L"/media/a/";
    state->InsertInstall(L"/media/a/", install);
    // The empty string is a key of its own: deleting it must leave the /media/a/ record in place.
    state->InsertInstall(L"", install);
    EXPECT_TRUE(state->AnyDownloadOrInstallIsActive());
    EXPECT_EQ(state->FindInstall(L"/media/b/"), nullptr);
    state->DeleteInstall(L"");
    EXPECT_NE(state->FindInstall(L"/media/a/"), nullptr);
    state->DeleteInstall(L"/media/a/");
    EXPECT_FALSE(state->AnyDownloadOrInstallIsActive());
}

TEST(UpdaterStateTest, DeletingAMissingRecordThrows) {
    auto state = UpdaterState::CreateInstance();
    EXPECT_THROW_MSG(state->DeleteDownload(UPDATE_PACKAGE_MANAGER), "Key cannot be found");
    EXPECT_THROW_MSG(state->DeleteInstall(L"/media/a/"), "Key cannot be found");
    // Even with one install present, a delete under a different key throws instead of being
    // ignored.
    state->InsertInstall(L"/media/a/", InstallState());
    EXPECT_THROW_MSG(state->DeleteInstall(L""), "Key cannot be found");
}

TEST(UpdaterStateTest, ManifestCacheFlagStartsInvalid) {
    auto state = UpdaterState::CreateInstance();
    EXPECT_FALSE(state->GetManifestCacheValid());
    state->SetManifestCacheValid(true);
    EXPECT_TRUE(state->GetManifestCacheValid());
}

}  // namespace
