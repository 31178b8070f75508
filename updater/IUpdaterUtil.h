#pragma once
// The single steps of the updater: one step of a download and its
// verification, one archive extraction, version comparisons against the
// control file, and the launcher manifests. Window thread only.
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
#include "updater/IManifest.h"
#include "updater/IVersion.h"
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
    virtual void ThinkDownloader(DownloadState* download) = 0;
    // Extracts the whole archive in this one call.
    virtual void ThinkInstaller(InstallState* install) = 0;
    // 0 to 1; 1 once the transfer is complete.
    virtual double GetProgress(const DownloadState* download) = 0;
    // Cached while the updater state says the cache is valid.
    virtual std::shared_ptr<IManifest> GetLocalLauncherManifest() = 0;
    // Writes the channel's launcher version as the cache folder's manifest
    // and makes the next read take the new file.
    virtual void WriteLocalLauncherManifest() = 0;
    // Writes the channel's launcher version as folder + "/manifest.json.txt".
    virtual void WriteLocalLauncherManifestToPath(const std::wstring& folder) = 0;
    virtual void WriteManifest(const std::wstring& path, IManifest* manifest) = 0;
    // The cache folder + "/" + the last path segment of the launcher url.
    virtual std::wstring GetLauncherArchivePath() = 0;
    // 128 lower-case hexadecimal digits.
    virtual std::string ComputeSHA512String(const std::wstring& path) = 0;

    virtual ~IUpdaterUtil() = default;
};
