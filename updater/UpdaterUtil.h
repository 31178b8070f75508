#pragma once
// See IUpdaterUtil.h for the contract.
#include <memory>
#include <string>

#include "contracts/CtrlFileUpdateSection.h"
#include "updater/IUpdaterUtil.h"
#include "vek/base/VekDeleter.h"

class IConfig;
class IFileUtil;
class IManifestFactory;
class IPlatform;
class IUnzipFactory;
class IUpdaterState;
class IWorker;

class UpdaterUtil : public IUpdaterUtil, public VekDeleter {
public:
    // None of the services is owned; all must outlive the object. Never
    // returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IUpdaterUtil> CreateInstance(IWorker* worker, IManifestFactory* manifestFactory,
                                                        IUnzipFactory* unzipFactory, IPlatform* platform,
                                                        IFileUtil* fileUtil, IUpdaterState* state, IConfig* config);

    // The section's version (low 32 bits of each part) differs from version.
    static bool IsUpdateAvailable(const CtrlFileUpdateSection* section, const IVersion* version);
    // The 64 bytes of a SHA-512 written as 128 hexadecimal digits of either
    // case; false (and digest empty) for any other text.
    static bool DigestFromHex(const std::string& hex, std::string& digest);

    bool IsUpdateAvailable(UpdatePackage package, const IVersion* version) override;
    void GetUpdateDetails(UpdatePackage package) override;
    void ThinkDownloader(DownloadState* download) override;
    void ThinkInstaller(InstallState* install) override;
    double GetProgress(const DownloadState* download) override;
    double GetInstallProgress(const InstallState* install) override;
    std::string GetLauncherManifestText() override;
    std::shared_ptr<IManifest> GetLocalLauncherManifest() override;
    void WriteLocalLauncherManifest() override;
    void WriteLocalLauncherManifestToPath(const std::wstring& folder) override;
    void WriteManifest(const std::wstring& path, IManifest* manifest) override;
    std::wstring GetLauncherArchivePath() override;
    std::string ComputeSHA512String(const std::wstring& path) override;

    void DeleteInstance() override;

private:
    UpdaterUtil(IWorker* worker, IManifestFactory* manifestFactory, IUnzipFactory* unzipFactory, IPlatform* platform,
                IFileUtil* fileUtil, IUpdaterState* state, IConfig* config);
    ~UpdaterUtil() override = default;

    void Transfer(DownloadState* download);
    void KeepResumeRecord(DownloadState* download, const std::string& validator);
    void DropResumeRecord(DownloadState* download);
    void Verify(DownloadState* download);
    void StartInstall(InstallState* install);
    void FinishInstall(InstallState* install);
    void Fail(DownloadState* download, const std::string& message);
    // The channel's launcher section; throws when there is no control file.
    const CtrlFileUpdateSection* LauncherSection();

    IWorker* worker_;
    IManifestFactory* manifestFactory_;
    IUnzipFactory* unzipFactory_;
    IUpdaterState* state_;
    IPlatform* platform_;
    IFileUtil* fileUtil_;
    IConfig* config_;
    std::shared_ptr<IManifest> cachedLauncherManifest_;
};
