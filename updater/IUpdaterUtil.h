#pragma once
// The single steps of the updater: one step of a download and its
// verification, one archive extraction, version comparisons against the
// control file, and the launcher manifests. Window thread only; the
// verification and the extraction themselves run on background jobs that
// the records own, and the steps here start them and take their results.
//
// Errors (std::runtime_error): ThinkDownloader and ThinkInstaller never
// throw; they log to the worker's error log and mark the record failed.
// ComputeSHA512String: "Cannot open file to perform SHA512 hash".
// GetLocalLauncherManifest: ManifestNotFoundException ("Manifest was not
// found"), or the manifest parser's errors. WriteManifest: "Unable to create
// manifest file". GetLauncherArchivePath and the launcher manifest writers:
// "Control file has not been loaded yet". GetUpdateDetails always throws.
#include <memory>
#include <string>

#include "updater/DownloadState.h"
#include "contracts/IManifest.h"
#include "contracts/IVersion.h"
#include "updater/InstallState.h"
#include "updater/UpdatePackage.h"

class IUpdaterUtil {
public:
    // The control file's version of the package (for the manager, of the
    // channel and platform) differs from version; false without a control
    // file.
    virtual bool IsUpdateAvailable(UpdatePackage package, const IVersion* version) = 0;
    // Not used by the system.
    virtual void GetUpdateDetails(UpdatePackage package) = 0;
    // Transferring: one downloader step. Transferred: starts the check of
    // length and digest on a background job, or takes its result once done.
    virtual void ThinkDownloader(DownloadState* download) = 0;
    // Starts the extraction (ArchiveInstall) on a background job, or takes
    // its result once done: extracted, or failed with the reason logged.
    virtual void ThinkInstaller(InstallState* install) = 0;
    // 0 to 1; 1 once the transfer is complete.
    virtual double GetProgress(const DownloadState* download) = 0;
    // 0 to 1: how far the extraction has come; 1 once extracted.
    virtual double GetInstallProgress(const InstallState* install) = 0;
    // The manifest text of the channel's launcher version, as written to
    // drives and to the cache folder.
    virtual std::string GetLauncherManifestText() = 0;
    // Cached while the updater state says the cache is valid.
    virtual std::shared_ptr<IManifest> GetLocalLauncherManifest() = 0;
    // Writes the channel's launcher version as the cache folder's manifest
    // and makes the next read take the new file.
    virtual void WriteLocalLauncherManifest() = 0;
    // Writes the channel's launcher version as folder + "/manifest.json.txt".
    virtual void WriteLocalLauncherManifestToPath(const std::wstring& folder) = 0;
    // Replaces the file in one step (temporary file beside it, then a
    // rename): a failure leaves the old manifest whole.
    virtual void WriteManifest(const std::wstring& path, IManifest* manifest) = 0;
    // The cache folder + "/" + the last path segment of the launcher url.
    virtual std::wstring GetLauncherArchivePath() = 0;
    // 128 lower-case hexadecimal digits.
    virtual std::string ComputeSHA512String(const std::wstring& path) = 0;

    virtual ~IUpdaterUtil() = default;
};
