#include "updater/Updater.h"

#include <stdexcept>
#include <vector>

#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IPlatform.h"
#include "updater/DownloadResume.h"
#include "updater/DriveLock.h"
#include "updater/ArchiveInstall.h"
#include "contracts/ICtrlFile.h"
#include "updater/IDownloaderFactory.h"
#include "updater/IUpdaterState.h"
#include "updater/IUpdaterUtil.h"
#include "updater/IUpdaterUtilHelper.h"
#include "contracts/IVersion.h"
#include "updater/ManifestNotFoundException.h"
#include "updater/UpdaterUtil.h"
#include "vek/files/vek_file.h"
#include "vek/process/VekProcess.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/numstr.h"
#include "vek/base/vek_msgbox.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "contracts/IWorker.h"

namespace {

const char kUserAgent[] = "KorvidManager";
// Stands for a launcher archive whose digest cannot be computed; no digest
// text equals it.
const char kNoDigest[] = "asdf";
const wchar_t kManagerFolder[] = L"/update_manager";

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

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

// The window is closing: every job stops at its next check and is waited
// for, so no file is left half-written and no drive stays held.
Updater::~Updater() {
    try {
        StopAllJobs();
    } catch (const std::exception&) {
        // Nothing may leave a destructor; the jobs' own destructors still
        // stop and wait for them.
    }
}

void Updater::StopAllJobs() {
    IUpdaterState* state = services_->state;
    std::list<std::shared_ptr<BackgroundJob>> jobs;
    for (UpdatePackage package : {UPDATE_PACKAGE_MANAGER, UPDATE_PACKAGE_LAUNCHER}) {
        DownloadState* download = state->FindDownload(package);
        if (download && download->verification) jobs.push_back(download->verification);
    }
    for (const std::wstring& key : state->GetInstallKeys()) {
        InstallState* install = state->FindInstall(key);
        if (install && install->job) jobs.push_back(install->job);
    }
    if (leftoverCleanup_) jobs.push_back(leftoverCleanup_);
    // All are asked first, so that they stop side by side.
    for (auto& job : jobs) job->Stop();
    for (auto& job : jobs) job->Wait();
    for (const std::wstring& root : reservedDrives_) services_->worker->ReleaseDrive(root);
    reservedDrives_.clear();
}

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
            case DOWNLOAD_VERIFIED: return UPDATE_STATUS_DOWNLOADING;
            case DOWNLOAD_FAILED: return UPDATE_STATUS_ERROR;
            default: throw std::runtime_error("Unknown download state");
        }
    }
    if (package == UPDATE_PACKAGE_MANAGER) {
        InstallState* install = services_->state->FindInstall(std::wstring());
        if (install) {
            if (install->state == INSTALL_PENDING) return UPDATE_STATUS_INSTALLING;
            if (install->state == INSTALL_EXTRACTED) return UPDATE_STATUS_DOWNLOADED;
            return UPDATE_STATUS_ERROR;
        }
        return ManagerUpdateOffered() ? UPDATE_STATUS_AVAILABLE : UPDATE_STATUS_UNAVAILABLE;
    }
    return GetLauncherStatus(ctrl);
}

// A newer manager is offered only where the relaunch program can put it in
// place: the folder it is given at exit, the current one. A package-managed
// or read-only install would download the update, close the window for it
// and then have it refused, and the same offer would be back at the next
// start; such an install is updated by its package manager, and the drives
// are offered instead.
bool Updater::ManagerUpdateOffered() {
    return services_->util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, services_->version) &&
           services_->platform->CanReplaceProgramIn(services_->fileUtil->GetCurrentDir());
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
    if (!leftoversChecked_) {
        if (ICtrlFile* ctrl = GetCtrlFile()) {
            leftoversChecked_ = true;
            RemoveManagerLeftovers(ctrl);
        }
    }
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
    // Every record, not only those of drives the worker still lists: a drive
    // pulled out during its update must still have its failed record taken
    // away (and its hold given back), or "Update all" would stay disabled
    // for the rest of the run. The manager's empty key comes first.
    for (const std::wstring& key : services_->state->GetInstallKeys()) ThinkHelper(key);
}

void Updater::ThinkDownload(UpdatePackage package) {
    IUpdaterState* state = services_->state;
    DownloadState* download = state->FindDownload(package);
    if (!download) return;
    switch (download->state) {
        case DOWNLOAD_FAILED: {
            const std::wstring path = download->filePath;
            const std::wstring resumePath = download->resumePath;
            const bool keep = download->keepPartial;
            download->fileView = nullptr;
            download->file.reset();
            // The record goes first, so that a file that cannot be deleted is
            // reported once rather than on every tick.
            state->DeleteDownload(package);
            if (!keep) RemovePartial(path, resumePath);
            break;
        }
        case DOWNLOAD_VERIFIED:
            if (package == UPDATE_PACKAGE_LAUNCHER) {
                services_->util->WriteLocalLauncherManifest();
                // The file was just checked against this very digest; hashing
                // it again on the window thread would stall the window.
                launcherArchiveDigest_ = Lower(download->expectedSha512);
                state->DeleteDownload(package);
            } else {
                InstallState install;
                install.archivePath = download->filePath;
                install.targetFolder = services_->fileUtil->GetCacheDir() + kManagerFolder;
                install.state = INSTALL_PENDING;
                // Files of an older update must not travel with this one.
                install.freshFolder = true;
                state->InsertInstall(std::wstring(), install);
                state->DeleteDownload(package);
            }
            break;
        case DOWNLOAD_TRANSFERRING:
        case DOWNLOAD_TRANSFERRED: services_->util->ThinkDownloader(download); break;
        default: break;
    }
}

void Updater::ThinkHelper(const std::wstring& key) {
    InstallState* install = services_->state->FindInstall(key);
    if (!install) return;
    switch (install->state) {
        case INSTALL_PENDING: ThinkPendingInstall(key, install); break;
        case INSTALL_EXTRACTED:
            if (key.empty()) break;  // the manager's update waits for the exit
            FinishDriveInstall(key);
            break;
        default: DropInstall(key); break;
    }
}

void Updater::ThinkPendingInstall(const std::wstring& key, InstallState* install) {
    if (!install->job) {
        // One extraction at a time: drives share the archive and the disk
        // bandwidth, and the gauge follows them one after another.
        if (AnotherInstallRuns(key)) return;
        if (!key.empty() && !reservedDrives_.count(key)) {
            // The worker is reading this drive right now: next tick.
            if (!services_->worker->ReserveDrive(key)) return;
            reservedDrives_.insert(key);
            if (!LockDrive(key, install)) return;
        }
    }
    services_->util->ThinkInstaller(install);
}

bool Updater::AnotherInstallRuns(const std::wstring& key) {
    for (const std::wstring& other : services_->state->GetInstallKeys()) {
        if (other == key) continue;
        InstallState* install = services_->state->FindInstall(other);
        if (install && install->job) return true;
    }
    return false;
}

// The job has put the files and the manifest in place; the worker reads the
// drive again once it is released.
void Updater::FinishDriveInstall(const std::wstring& key) {
    DropInstall(key);
    updatedDrives_.push_back(key);
    services_->helper->InvalidateUpdatableDrivesCache();
    services_->worker->RefreshDrive(key);
}

// The other program may be saving or updating this drive: the install fails
// with the holder's name, and the drive stays as it was. A drive where no
// lock file can be made fails in the extraction, with its own reason.
bool Updater::LockDrive(const std::wstring& key, InstallState* install) {
    auto lock = std::make_unique<DriveLock>();
    if (lock->Take(key) == DriveLock::Result::Held) {
        services_->worker->LogError(DriveLock::HeldMessage(lock->Holder()));
        install->state = INSTALL_FAILED;
        return false;
    }
    driveLocks_[key] = std::move(lock);
    return true;
}

void Updater::DropInstall(const std::wstring& key) {
    driveLocks_.erase(key);
    services_->state->DeleteInstall(key);
    if (reservedDrives_.erase(key)) services_->worker->ReleaseDrive(key);
}

void Updater::BeginDownload(UpdatePackage package, const CtrlFileUpdateSection* section, const std::wstring& path) {
    DownloadState download;
    download.filePath = path;
    download.url = section->url;
    download.expectedSha512 = section->sha512;
    download.expectedLength = section->length;
    download.resumePath = DownloadResume::SidecarPath(path);
    DownloadOptions options;
    // The signed control file says how long the archive is; a server that
    // offers more is refused before a byte is written.
    options.maxBytes = section->length > 0 ? static_cast<uint64_t>(section->length) : 0;
    std::shared_ptr<IBlockingStream> file = OpenPartial(download, options);
    if (!file) {
        try {
            file = services_->fileUtil->Create(path);
        } catch (const std::exception&) {
            file.reset();
        }
    }
    if (!file) throw std::runtime_error("Unable to create file: " + vekm::str_conv(path));
    download.downloader =
        services_->downloaderFactory->CreateResumableDownloaderInstance(file.get(), section->url, kUserAgent, options);
    download.downloaderView = download.downloader.get();
    download.file = file;
    download.fileView = file.get();
    download.state = DOWNLOAD_TRANSFERRING;
    services_->state->InsertDownload(package, download);
}

// The partial file of an earlier attempt at this very entry, opened at its
// end, with options set to ask for the rest; empty when there is none to go
// on from. A record of another entry (or a broken one) goes here, and the
// file it described is replaced by the new download. A link in the partial
// file's place is never written through: it is replaced as well.
std::shared_ptr<IBlockingStream> Updater::OpenPartial(DownloadState& download, DownloadOptions& options) {
    IFileUtil* files = services_->fileUtil;
    DownloadResume record;
    if (!DownloadResume::Load(files, download.resumePath, record) ||
        !record.Belongs(download.url, download.expectedLength, download.expectedSha512) || record.validator.empty()) {
        DownloadResume::Remove(files, download.resumePath);
        return nullptr;
    }
    std::shared_ptr<IBlockingStream> file;
    uint64_t held = 0;
    try {
        file = VekFileStreamFactory::GetInstance(download.filePath, VEK_OPEN_READWRITE_NOLINK);
        if (file) held = file->GetLength();
    } catch (const std::exception&) {
        file.reset();
    }
    // Nothing held, or all of it (verification never finished): start over.
    if (!file || held == 0 || held >= options.maxBytes || !file->Seek(0, VEK_SEEK_END)) {
        DownloadResume::Remove(files, download.resumePath);
        return nullptr;
    }
    options.resumeFrom = held;
    options.validator = record.validator;
    download.savedValidator = record.validator;
    download.resumable = true;
    return file;
}

void Updater::RemovePartial(const std::wstring& path, const std::wstring& resumePath) {
    if (!resumePath.empty()) DownloadResume::Remove(services_->fileUtil, resumePath);
    if (services_->fileUtil->FileExists(path)) services_->fileUtil->Delete(path);
}

// At exit a transfer that can go on later keeps its file and record; any
// other stops being a file in the cache, so nothing half-written outlives
// the run. Never throws: the exit goes on whatever happens here.
void Updater::DropDownloadsAtExit() {
    for (UpdatePackage package : {UPDATE_PACKAGE_MANAGER, UPDATE_PACKAGE_LAUNCHER}) {
        DownloadState* download = services_->state->FindDownload(package);
        if (!download || download->state == DOWNLOAD_VERIFIED) continue;
        const std::wstring path = download->filePath;
        const std::wstring resumePath = download->resumePath;
        const bool keep = download->resumable && download->state == DOWNLOAD_TRANSFERRING;
        try {
            services_->state->DeleteDownload(package);
            if (!keep) RemovePartial(path, resumePath);
        } catch (const std::exception&) {}
    }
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
    if (ManagerUpdateOffered()) {
        // The drives wait for a later press in the new manager, so the two
        // are never updated at the same time.
        const CtrlFileUpdateSection* section =
            ctrl->GetManagerUpdateSection(services_->config->GetQuality(), services_->platform->GetPlatform());
        std::wstring path = vekm::join_path(services_->fileUtil->GetCacheDir(),
                                            vekm::FromUTF8ExW(vekm::get_file_from_path(section->url)));
        BeginDownload(UPDATE_PACKAGE_MANAGER, section, path);
        return;
    }
    const std::list<std::wstring> roots = services_->helper->GetKorvidDrivePathsThatNeedUpdate();
    if (roots.empty()) return;
    const std::string manifest = services_->util->GetLauncherManifestText();
    for (const std::wstring& root : roots) {
        InstallState install;
        install.archivePath = services_->util->GetLauncherArchivePath();
        install.targetFolder = root;
        install.state = INSTALL_PENDING;
        install.manifestText = manifest;
        services_->state->InsertInstall(root, install);
    }
    driveBatch_ = roots.size();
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
    IUpdaterState* state = services_->state;
    if (InstallState* install = state->FindInstall(std::wstring())) return services_->util->GetInstallProgress(install);
    // Drives of one "Update all": those done count whole, the one under way
    // by its job.
    double remaining = 0;
    size_t left = 0;
    for (const std::wstring& key : state->GetInstallKeys()) {
        ++left;
        remaining += 1.0 - services_->util->GetInstallProgress(state->FindInstall(key));
    }
    if (left == 0 || driveBatch_ < left) return 0.0;
    return (static_cast<double>(driveBatch_) - remaining) / static_cast<double>(driveBatch_);
}

void Updater::CancelInstalls() {
    IUpdaterState* state = services_->state;
    if (state->FindDownload(UPDATE_PACKAGE_MANAGER)) DropDownload(UPDATE_PACKAGE_MANAGER);
    std::list<std::wstring> keys = state->GetInstallKeys();
    for (const std::wstring& key : keys) {
        InstallState* install = state->FindInstall(key);
        if (install->job) install->job->Stop();
    }
    for (const std::wstring& key : keys) {
        InstallState* install = state->FindInstall(key);
        // The manager's extracted update only waits for the exit, which is
        // already under way.
        if (key.empty() && install->state == INSTALL_EXTRACTED) continue;
        if (install->job) {
            std::shared_ptr<BackgroundJob> job = std::move(install->job);
            job->Wait();
            // A job that had begun to move files finishes its drive; one that
            // stopped failed only because it was asked to, which is no error
            // to log.
            if (job->Succeeded()) install->state = INSTALL_EXTRACTED;
        }
        if (!key.empty() && install->state == INSTALL_EXTRACTED) {
            FinishDriveInstall(key);
            continue;
        }
        const std::wstring archive = install->archivePath;
        DropInstall(key);
        // The manager's archive was this update's alone; the launcher archive
        // stays, it is the cache's current one.
        if (key.empty() && services_->fileUtil->FileExists(archive)) services_->fileUtil->Delete(archive);
    }
    driveBatch_ = 0;
    services_->helper->InvalidateUpdatableDrivesCache();
}

void Updater::DropDownload(UpdatePackage package) {
    IUpdaterState* state = services_->state;
    DownloadState* download = state->FindDownload(package);
    if (download->verification) {
        download->verification->Stop();
        download->verification->Wait();
    }
    const std::wstring path = download->filePath;
    const std::wstring resumePath = download->resumePath;
    // Dropping the downloader closes its connection.
    state->DeleteDownload(package);
    RemovePartial(path, resumePath);
}

void Updater::RemoveManagerLeftovers(ICtrlFile* ctrl) {
    IUpdaterState* state = services_->state;
    if (state->FindDownload(UPDATE_PACKAGE_MANAGER) || state->FindInstall(std::wstring())) return;
    if (services_->util->IsUpdateAvailable(UPDATE_PACKAGE_MANAGER, services_->version)) return;
    const CtrlFileUpdateSection* section =
        ctrl->GetManagerUpdateSection(services_->config->GetQuality(), services_->platform->GetPlatform());
    const std::wstring cache = services_->fileUtil->GetCacheDir();
    const std::wstring folder = cache + kManagerFolder;
    std::wstring archive;
    if (!section->url.empty()) archive = cache + L"/" + vekm::FromUTF8ExW(vekm::get_file_from_path(section->url));
    const std::wstring launcher = services_->util->GetLauncherArchivePath();
    if (archive == launcher || archive == cache + L"/") archive.clear();
    leftoverCleanup_ = BackgroundJob::Start([folder, archive](IJobControl&) {
        if (vek_is_link(folder)) {
            vek_delete(folder);
        } else if (!vek_can_replace(folder)) {
            ArchiveInstall::RemoveTree(folder);
        }
        if (!archive.empty() && vek_file_exists(archive)) vek_delete(archive);
    });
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

std::list<std::wstring> Updater::TakeUpdatedDrives() {
    std::list<std::wstring> drives;
    drives.swap(updatedDrives_);
    return drives;
}

void Updater::SetRelaunchArgs(const std::list<std::wstring>& args) { relaunchArgs_ = args; }

void Updater::OnProgramExit() {
    DropDownloadsAtExit();
    InstallState* install = services_->state->FindInstall(std::wstring());
    if (!install || install->state != INSTALL_EXTRACTED) return;
    std::vector<std::wstring> arguments;
    arguments.push_back(vekm::join_path(install->targetFolder, L"manager_vistaster.exe"));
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
