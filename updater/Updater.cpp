#include "updater/Updater.h"

#include <stdexcept>
#include <vector>

#include "app/IConfig.h"
#include "app/IFileUtil.h"
#include "app/IPlatform.h"
#include "updater/ICtrlFile.h"
#include "updater/IDownloaderFactory.h"
#include "updater/IUpdaterState.h"
#include "updater/IUpdaterUtil.h"
#include "updater/IUpdaterUtilHelper.h"
#include "updater/IVersion.h"
#include "updater/ManifestNotFoundException.h"
#include "updater/UpdaterUtil.h"
#include "vek/process/VekProcess.h"
#include "vek/text/numstr.h"
#include "vek/base/vek_msgbox.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "worker/IWorker.h"

namespace {

const char kUserAgent[] = "KorvidManager";
// Stands for a launcher archive whose digest cannot be computed; no digest
// text equals it.
const char kNoDigest[] = "asdf";

// The number at the end of the process object's error text ("... code: 2").
std::string TrailingNumber(const std::string& text) {
    size_t end = text.size();
    size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return start == end ? std::string("0") : text.substr(start);
}

}  // namespace

std::shared_ptr<IUpdater> Updater::CreateInstance(UpdaterInjected* services) {
    return std::shared_ptr<IUpdater>(new Updater(services), VekDeleter::deleter());
}

Updater::Updater(UpdaterInjected* services) : services_(services) {}

void Updater::DeleteInstance() { delete this; }

ICtrlFile* Updater::GetCtrlFile() { return services_->worker->GetCtrlFileInstance(); }

UpdateStatus Updater::GetUpdateStatus(UpdatePackage package) {
    DownloadState* download = services_->state->FindDownload(package);
    ICtrlFile* ctrl = GetCtrlFile();
    if (!ctrl) return UPDATE_STATUS_CHECKING;
    if (download) {
        switch (download->state) {
            case DOWNLOAD_TRANSFERRING:
            case DOWNLOAD_TRANSFERRED:
            case DOWNLOAD_VERIFIED:
                return UPDATE_STATUS_DOWNLOADING;
            case DOWNLOAD_FAILED:
                return UPDATE_STATUS_ERROR;
            default:
                throw std::runtime_error("Unknown download state");
        }
    }
    if (package == UPDATE_PACKAGE_MANAGER) {
        InstallState* install = services_->state->FindInstall(std::wstring());
        if (install) {
            if (install->state == INSTALL_PENDING) return UPDATE_STATUS_INSTALLING;
            if (install->state == INSTALL_EXTRACTED) return UPDATE_STATUS_DOWNLOADED;
            return UPDATE_STATUS_ERROR;
        }
        return services_->util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, services_->version)
                   ? UPDATE_STATUS_AVAILABLE
                   : UPDATE_STATUS_UNAVAILABLE;
    }
    return GetLauncherStatus(ctrl);
}

UpdateStatus Updater::GetLauncherStatus(ICtrlFile* ctrl) {
    IUpdaterUtil* util = services_->util;
    const CtrlFileUpdateSection* section = ctrl->GetLauncherUpdateSection(services_->config->GetQuality());
    // A channel without a launcher archive has nothing to download.
    if (section->url.empty()) return UPDATE_STATUS_UNAVAILABLE;
    std::shared_ptr<IManifest> manifest;
    try {
        manifest = util->GetLocalLauncherManifest();
    } catch (const ManifestNotFoundException&) {
        return UPDATE_STATUS_AVAILABLE;
    } catch (const std::exception&) {
        // An unreadable launcher manifest is mended by downloading the
        // archive again, which rewrites it; failing here instead would fail
        // every tick and every refresh of the window for the whole run.
        return UPDATE_STATUS_AVAILABLE;
    }
    if (util->IsUpdateAvailable(UPDATE_PACKAGE_LAUNCHER, manifest->GetVersion())) return UPDATE_STATUS_AVAILABLE;
    if (launcherArchiveDigest_.empty()) {
        try {
            launcherArchiveDigest_ = util->ComputeSHA512String(util->GetLauncherArchivePath());
        } catch (const std::exception&) {
            launcherArchiveDigest_ = kNoDigest;
        }
    }
    // Compared as bytes, as verification does, so that a digest written in
    // upper case still lets the archive count as current.
    std::string actual;
    std::string expected;
    bool same = UpdaterUtil::DigestFromHex(launcherArchiveDigest_, actual) &&
                UpdaterUtil::DigestFromHex(section->sha512, expected) && actual == expected;
    return same ? UPDATE_STATUS_UNAVAILABLE : UPDATE_STATUS_AVAILABLE;
}

void Updater::Think() {
    try {
        ThinkSteps();
    } catch (const std::exception& e) {
        services_->worker->LogError(std::string("Error during Think() : ") + e.what());
    }
}

void Updater::ThinkSteps() {
    if (!launcherDecided_) {
        UpdateStatus status = GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER);
        if (status == UPDATE_STATUS_AVAILABLE) {
            // Decided before the attempt: a cache file that cannot be created
            // fails once and is logged once, not on every tick.
            launcherDecided_ = true;
            BeginUpdatingLauncherArchive();
        } else if (status == UPDATE_STATUS_UNAVAILABLE) {
            launcherDecided_ = true;
        }
    }
    ThinkDownload(UPDATE_PACKAGE_MANAGER);
    ThinkDownload(UPDATE_PACKAGE_LAUNCHER);
    ThinkHelper(std::wstring());
    for (const std::wstring& root : services_->worker->EnumerateKorvidDriveRootPaths()) ThinkHelper(root);
}

void Updater::ThinkDownload(UpdatePackage package) {
    IUpdaterState* state = services_->state;
    DownloadState* download = state->FindDownload(package);
    if (!download) return;
    switch (download->state) {
        case DOWNLOAD_FAILED: {
            std::wstring path = download->filePath;
            download->fileView = nullptr;
            download->file.reset();
            // The record goes first, so that a file that cannot be deleted is
            // reported once rather than on every tick.
            state->DeleteDownload(package);
            if (services_->fileUtil->FileExists(path)) services_->fileUtil->Delete(path);
            break;
        }
        case DOWNLOAD_VERIFIED:
            if (package == UPDATE_PACKAGE_LAUNCHER) {
                services_->util->WriteLocalLauncherManifest();
                launcherArchiveDigest_.clear();
                state->DeleteDownload(package);
            } else {
                InstallState install;
                install.archivePath = download->filePath;
                install.targetFolder = services_->fileUtil->GetCacheDir() + L"/update_manager";
                install.state = INSTALL_PENDING;
                state->InsertInstall(std::wstring(), install);
                state->DeleteDownload(package);
            }
            break;
        case DOWNLOAD_TRANSFERRING:
        case DOWNLOAD_TRANSFERRED:
            services_->util->ThinkDownloader(download);
            break;
        default:
            break;
    }
}

void Updater::ThinkHelper(const std::wstring& key) {
    IUpdaterState* state = services_->state;
    InstallState* install = state->FindInstall(key);
    if (!install) return;
    switch (install->state) {
        case INSTALL_PENDING:
            services_->util->ThinkInstaller(install);
            break;
        case INSTALL_EXTRACTED:
            if (key.empty()) break;  // the manager's update waits for the exit
            try {
                services_->util->WriteLocalLauncherManifestToPath(key + L"/korvid");
            } catch (...) {
                // A drive whose manifest cannot be written (pulled out, read
                // only) is given up once instead of failing every tick and
                // keeping "Update all" disabled for the rest of the run.
                state->DeleteInstall(key);
                throw;
            }
            state->DeleteInstall(key);
            services_->worker->RefreshDrive(key);
            services_->helper->InvalidateUpdatableDrivesCache();
            break;
        default:
            state->DeleteInstall(key);
            break;
    }
}

void Updater::BeginDownload(UpdatePackage package, const CtrlFileUpdateSection* section, const std::wstring& path) {
    std::shared_ptr<IBlockingStream> file;
    try {
        file = services_->fileUtil->Create(path);
    } catch (const std::exception&) {
        file.reset();
    }
    if (!file) throw std::runtime_error("Unable to create file: " + vekm::str_conv(path));
    DownloadState download;
    download.downloader = services_->downloaderFactory->CreateDownloaderInstance(file.get(), section->url, kUserAgent);
    download.downloaderView = download.downloader.get();
    download.filePath = path;
    download.file = file;
    download.fileView = file.get();
    download.state = DOWNLOAD_TRANSFERRING;
    download.expectedSha512 = section->sha512;
    download.expectedLength = section->length;
    services_->state->InsertDownload(package, download);
}

void Updater::BeginUpdatingLauncherArchive() {
    ICtrlFile* ctrl = GetCtrlFile();
    if (!ctrl) return;
    std::wstring path = services_->util->GetLauncherArchivePath();
    BeginDownload(UPDATE_PACKAGE_LAUNCHER, ctrl->GetLauncherUpdateSection(services_->config->GetQuality()), path);
}

void Updater::BeginInstallingAllUpdates() {
    ICtrlFile* ctrl = GetCtrlFile();
    if (!ctrl || services_->state->AnyDownloadOrInstallIsActive()) return;
    if (services_->util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, services_->version)) {
        // The drives wait for a later press in the new manager, so the two
        // are never updated at the same time.
        const CtrlFileUpdateSection* section =
            ctrl->GetManagerUpdateSection(services_->config->GetQuality(), services_->platform->GetPlatform());
        std::wstring path = services_->fileUtil->GetCacheDir() + L"/" +
                            vekm::FromUTF8ExW(vekm::get_file_from_path(section->url));
        BeginDownload(UPDATE_PACKAGE_MANAGER, section, path);
        return;
    }
    for (const std::wstring& root : services_->helper->GetKorvidDrivePathsThatNeedUpdate()) {
        InstallState install;
        install.archivePath = services_->util->GetLauncherArchivePath();
        install.targetFolder = root;
        install.state = INSTALL_PENDING;
        services_->state->InsertInstall(root, install);
    }
}

bool Updater::IsDriveUpdateAvailable() {
    return GetCtrlFile() && GetUpdateStatus(UPDATE_PACKAGE_LAUNCHER) == UPDATE_STATUS_UNAVAILABLE &&
           !services_->helper->GetKorvidDrivePathsThatNeedUpdate().empty();
}

double Updater::GetUpdateInstallProgress(UpdatePackage) {
    // The manager's download is the one the gauge follows; the launcher
    // archive's shows only while it downloads alone.
    if (DownloadState* download = services_->state->FindDownload(UPDATE_PACKAGE_MANAGER)) {
        return services_->util->GetProgress(download);
    }
    if (DownloadState* download = services_->state->FindDownload(UPDATE_PACKAGE_LAUNCHER)) {
        return services_->util->GetProgress(download);
    }
    return 0.0;
}

std::list<std::string> Updater::GetUpdatesDescription() {
    std::list<std::string> sentences;
    ICtrlFile* ctrl = GetCtrlFile();
    if (!ctrl) {
        sentences.push_back("Not available yet, I'm working on it.");
        return sentences;
    }
    if (GetUpdateStatus(UPDATE_PACKAGE_MANAGER) != UPDATE_STATUS_UNAVAILABLE) {
        const CtrlFileUpdateSection* section =
            ctrl->GetManagerUpdateSection(services_->config->GetQuality(), services_->platform->GetPlatform());
        sentences.push_back("Korvid Manager is at " + services_->version->GetString() + " and can be updated to v" +
                            numstr::ToStr(static_cast<long long>(section->major)) + "." +
                            numstr::ToStr(static_cast<long long>(section->minor)) + "." +
                            numstr::ToStr(static_cast<long long>(section->build)));
    }
    for (const std::wstring& path : services_->helper->GetKorvidDrivePathsThatNeedUpdate()) {
        sentences.push_back("The Korvid drive at " + vekm::ToUTF8Ex(path) + " can be updated.");
    }
    return sentences;
}

void Updater::SetRelaunchArgs(const std::list<std::wstring>& args) { relaunchArgs_ = args; }

void Updater::OnProgramExit() {
    InstallState* install = services_->state->FindInstall(std::wstring());
    if (!install || install->state != INSTALL_EXTRACTED) return;
    std::vector<std::wstring> arguments;
    arguments.push_back(install->targetFolder + L"/manager_vistaster.exe");
    arguments.push_back(L"-manager_dir");
    arguments.push_back(services_->fileUtil->GetCurrentDir());
    if (!relaunchArgs_.empty()) {
        arguments.push_back(L"-relaunch_args");
        arguments.insert(arguments.end(), relaunchArgs_.begin(), relaunchArgs_.end());
    }
    std::shared_ptr<IVekProcess> process = VekProcess::GetInstance();
    if (!process) throw std::runtime_error("Trying to instantiate VekProcess failed");
    // No pipes, and no wait: the relaunch program replaces this one.
    if (!process->Launch(arguments, false, false, false)) {
        auto* concrete = dynamic_cast<VekProcess*>(process.get());
        std::string code = concrete ? TrailingNumber(concrete->GetError()) : std::string("0");
        vek_message_box("Updater failed to start.  " + std::string(vek_error_code_name()) + " is " + code, "Error!");
    }
}
