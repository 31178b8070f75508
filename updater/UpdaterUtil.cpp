#include "updater/UpdaterUtil.h"

#include <cctype>
#include <stdexcept>

#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IPlatform.h"
#include "contracts/IUnzipFactory.h"
#include "updater/DownloadRefused.h"
#include "updater/DownloadResume.h"
#include "updater/ArchiveInstall.h"
#include "contracts/ICtrlFile.h"
#include "updater/IManifestFactory.h"
#include "updater/IUpdaterState.h"
#include "updater/Manifest.h"
#include "updater/ManifestNotFoundException.h"
#include "updater/Version.h"
#include "vek/streams/FileReplacer.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/crypto/VekSha512.h"
#include "vek/text/numstr.h"
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "contracts/IWorker.h"

namespace {

const wchar_t kManifestName[] = L"manifest.json.txt";
const wchar_t kManifestTempSuffix[] = L".tmp";
constexpr uint32_t kHashBlock = 4096;
// How many blocks go by between two looks at the job's control.
constexpr uint32_t kBlocksPerReport = 256;
const char kVerificationStopped[] = "Verification stopped";

// The 64 SHA-512 digest bytes of everything from the stream's position on,
// read block by block so that an archive of any size takes one block of
// memory; "" when SHA-512 is not available. length receives the bytes read.
// With a control (on a background job), progress is reported against
// expected bytes and a stop throws.
std::string StreamSha512(IBlockingStream* stream, uint64_t& length, IJobControl* control = nullptr,
                         uint64_t expected = 0) {
    VekSha512 sha;
    std::string block(kHashBlock, '\0');
    length = 0;
    for (uint32_t n = 1;; ++n) {
        const uint32_t got = stream->Read(&block[0], kHashBlock);
        sha.Update(block.data(), got);
        length += got;
        if (got < kHashBlock) break;
        if (control && n % kBlocksPerReport == 0) {
            if (control->ShouldStop()) throw std::runtime_error(kVerificationStopped);
            if (expected > 0) control->SetProgress(static_cast<double>(length) / static_cast<double>(expected));
        }
    }
    uint8_t digest[VekSha512::kDigestSize];
    if (!sha.Finish(digest)) return std::string();
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The check of a transferred download, on its background job: the file's
// length, then its digest, each against the control file's word.
void CheckDownload(IBlockingStream* file, int64_t expectedLength, const std::string& expectedSha512,
                   IJobControl& control) {
    const uint64_t length = file->GetLength();
    if (expectedLength < 0 || length != static_cast<uint64_t>(expectedLength)) {
        throw std::runtime_error(
            "Length of the downloaded file (" + numstr::ToStr(static_cast<unsigned long long>(length)) +
            ") does not match expected length (" + numstr::ToStr(static_cast<long long>(expectedLength)) + ")");
    }
    std::string actual;
    uint64_t hashed = 0;
    if (file->Seek(0, VEK_SEEK_START)) actual = StreamSha512(file, hashed, &control, length);
    std::string expected;
    // Digests compare as bytes, so the control file may write its hexadecimal
    // digits in either case; text that is not a whole digest never matches.
    const bool matches = hashed == length && UpdaterUtil::DigestFromHex(expectedSha512, expected) && actual == expected;
    if (!matches) throw std::runtime_error("SHA512 of downloaded file does not match expected SHA512");
}

}  // namespace

std::shared_ptr<IUpdaterUtil> UpdaterUtil::CreateInstance(IWorker* worker, IManifestFactory* manifestFactory,
                                                          IUnzipFactory* unzipFactory, IPlatform* platform,
                                                          IFileUtil* fileUtil, IUpdaterState* state, IConfig* config) {
    return std::shared_ptr<IUpdaterUtil>(
        new UpdaterUtil(worker, manifestFactory, unzipFactory, platform, fileUtil, state, config),
        VekDeleter::deleter());
}

UpdaterUtil::UpdaterUtil(IWorker* worker, IManifestFactory* manifestFactory, IUnzipFactory* unzipFactory,
                         IPlatform* platform, IFileUtil* fileUtil, IUpdaterState* state, IConfig* config)
    : worker_(worker),
      manifestFactory_(manifestFactory),
      unzipFactory_(unzipFactory),
      state_(state),
      platform_(platform),
      fileUtil_(fileUtil),
      config_(config) {}

void UpdaterUtil::DeleteInstance() { delete this; }

bool UpdaterUtil::IsUpdateAvailable(const CtrlFileUpdateSection* section, const IVersion* version) {
    // A section the control file does not give (no build for this platform)
    // has no url and version 0.0.0: there is nothing to update to.
    if (section->url.empty()) return false;
    // The server may go back to an older build too: any difference counts.
    return static_cast<uint32_t>(section->major) != version->GetMajor() ||
           static_cast<uint32_t>(section->minor) != version->GetMinor() ||
           static_cast<uint32_t>(section->build) != version->GetBuild();
}

bool UpdaterUtil::IsUpdateAvailable(UpdatePackage package, const IVersion* version) {
    ICtrlFile* ctrl = worker_->GetCtrlFileInstance();
    if (!ctrl) return false;
    QualityEnum quality = config_->GetQuality();
    const CtrlFileUpdateSection* section = package == UPDATE_PACKAGE_MANAGER
                                               ? ctrl->GetManagerUpdateSection(quality, platform_->GetPlatform())
                                               : ctrl->GetLauncherUpdateSection(quality);
    return IsUpdateAvailable(section, version);
}

bool UpdaterUtil::DigestFromHex(const std::string& hex, std::string& digest) {
    digest.clear();
    if (hex.size() != 2 * VekSha512::kDigestSize) return false;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return vekm::hex2bin(hex, digest) && digest.size() == VekSha512::kDigestSize;
}

void UpdaterUtil::GetUpdateDetails(UpdatePackage) { throw std::runtime_error("GetUpdateDetails is not supported"); }

void UpdaterUtil::ThinkDownloader(DownloadState* download) {
    switch (download->state) {
        case DOWNLOAD_TRANSFERRING: Transfer(download); break;
        case DOWNLOAD_TRANSFERRED: try { Verify(download);
            } catch (const std::exception& e) {
                Fail(download, e.what());
            }
            break;
        default: break;
    }
}

void UpdaterUtil::Transfer(DownloadState* download) {
    IDownloader* downloader = download->downloaderView;
    if (!downloader) return;
    try {
        downloader->Think();
        if (downloader->HasHeaders()) KeepResumeRecord(download, downloader->GetValidator());
        // A response without Content-Length completes with a total of 0; it
        // goes on to verification, which fails it by its length, instead of
        // downloading for the rest of the run.
        if (!downloader->IsComplete()) return;
    } catch (const DownloadRefused& e) {
        Fail(download, e.what());
        return;
    } catch (const std::exception& e) {
        // A dropped line or a silent server: what came stays for the next
        // attempt, if the server said how to ask for the rest of it.
        download->keepPartial = download->resumable;
        Fail(download, e.what());
        return;
    }
    download->downloaderView = nullptr;
    download->downloader.reset();
    download->state = DOWNLOAD_TRANSFERRED;
    // Whole now: whatever verification finds, there is nothing to resume.
    DropResumeRecord(download);
}

// The record must name the validator of the bytes the file holds: the
// server's answer may have brought a new one (its file changed and it sent
// all of it) or none at all.
void UpdaterUtil::KeepResumeRecord(DownloadState* download, const std::string& validator) {
    if (download->resumePath.empty() || validator == download->savedValidator) return;
    download->savedValidator = validator;
    if (validator.empty()) {
        DropResumeRecord(download);
        return;
    }
    DownloadResume record;
    record.url = download->url;
    record.length = download->expectedLength;
    record.sha512 = download->expectedSha512;
    record.validator = validator;
    download->resumable = record.Save(fileUtil_, download->resumePath);
}

void UpdaterUtil::DropResumeRecord(DownloadState* download) {
    download->resumable = false;
    if (!download->resumePath.empty()) DownloadResume::Remove(fileUtil_, download->resumePath);
}

// Hashing a large archive takes longer than a tick may: the check runs on a
// background job, which holds its own reference to the file, and the window
// thread leaves the file alone until the job has finished.
void UpdaterUtil::Verify(DownloadState* download) {
    if (!download->verification) {
        if (!download->fileView) {
            Fail(download, "Downloaded file is not open");
            return;
        }
        std::shared_ptr<IBlockingStream> file = download->file;
        const int64_t length = download->expectedLength;
        const std::string sha512 = download->expectedSha512;
        download->verification = BackgroundJob::Start(
            [file, length, sha512](IJobControl& control) { CheckDownload(file.get(), length, sha512, control); });
        return;
    }
    if (!download->verification->IsFinished()) return;
    std::shared_ptr<BackgroundJob> job = std::move(download->verification);
    job->Wait();
    if (!job->Succeeded()) {
        Fail(download, job->GetError());
        return;
    }
    download->state = DOWNLOAD_VERIFIED;
    download->fileView = nullptr;
    download->file.reset();
}

void UpdaterUtil::Fail(DownloadState* download, const std::string& message) {
    download->state = DOWNLOAD_FAILED;
    worker_->LogError(message);
}

void UpdaterUtil::ThinkInstaller(InstallState* install) {
    if (install->state != INSTALL_PENDING) return;
    if (!install->job) {
        StartInstall(install);
    } else if (install->job->IsFinished()) {
        FinishInstall(install);
    }
}

void UpdaterUtil::StartInstall(InstallState* install) {
    ArchiveInstall::Request request;
    request.archivePath = install->archivePath;
    request.folder = install->targetFolder;
    request.manifestText = install->manifestText;
    request.freshFolder = install->freshFolder;
    // The factory is stateless and outlives the records (and so the job).
    IUnzipFactory* unzip = unzipFactory_;
    try {
        install->job = BackgroundJob::Start(
            [unzip, request](IJobControl& control) { ArchiveInstall::Run(unzip, request, control); });
    } catch (const std::exception& e) {
        install->state = INSTALL_FAILED;
        worker_->LogError(e.what());
    }
}

void UpdaterUtil::FinishInstall(InstallState* install) {
    std::shared_ptr<BackgroundJob> job = std::move(install->job);
    job->Wait();
    if (job->Succeeded()) {
        install->state = INSTALL_EXTRACTED;
    } else {
        install->state = INSTALL_FAILED;
        worker_->LogError(job->GetError());
    }
}

double UpdaterUtil::GetInstallProgress(const InstallState* install) {
    if (install->state == INSTALL_EXTRACTED) return 1.0;
    return install->job ? install->job->GetProgress() : 0.0;
}

double UpdaterUtil::GetProgress(const DownloadState* download) {
    IDownloader* downloader = download->downloaderView;
    if (!downloader) return 1.0;
    uint64_t total = downloader->GetTotalByteCount();
    if (total == 0) return 0.0;
    return static_cast<double>(downloader->GetReceivedByteCount()) / static_cast<double>(total);
}

std::shared_ptr<IManifest> UpdaterUtil::GetLocalLauncherManifest() {
    if (state_->GetManifestCacheValid() && cachedLauncherManifest_) return cachedLauncherManifest_;
    std::wstring path = vekm::join_path(fileUtil_->GetCacheDir(), kManifestName);
    if (!fileUtil_->FileExists(path)) throw ManifestNotFoundException();
    // Read only up to the manifest bound; a larger file fails as an
    // unparsable one does.
    std::string text;
    if (!StreamHelpers::StreamToStringLimited(fileUtil_->Open(path).get(), Manifest::kMaxFileBytes, text)) {
        throw std::runtime_error("JSON parse failed");
    }
    std::shared_ptr<IManifest> manifest = manifestFactory_->CreateManifestFromJson(text);
    cachedLauncherManifest_ = manifest;
    state_->SetManifestCacheValid(true);
    return manifest;
}

// A manifest cut short would claim nothing readable, and one emptied first
// would claim nothing at all: the new text replaces the old in one step.
void UpdaterUtil::WriteManifest(const std::wstring& path, IManifest* manifest) {
    switch (FileReplacer::Replace(path, path + kManifestTempSuffix, manifest->Serialize())) {
        case FileReplacer::Result::Done: return;
        case FileReplacer::Result::CannotCreate: throw std::runtime_error("Unable to create manifest file");
        default: throw std::runtime_error("Unable to write manifest file");
    }
}

const CtrlFileUpdateSection* UpdaterUtil::LauncherSection() {
    ICtrlFile* ctrl = worker_->GetCtrlFileInstance();
    if (!ctrl) throw std::runtime_error("Control file has not been loaded yet");
    return ctrl->GetLauncherUpdateSection(config_->GetQuality());
}

void UpdaterUtil::WriteLocalLauncherManifestToPath(const std::wstring& folder) {
    const CtrlFileUpdateSection* section = LauncherSection();
    std::shared_ptr<IVersion> version =
        Version::CreateInstance(static_cast<uint32_t>(section->major), static_cast<uint32_t>(section->minor),
                                static_cast<uint32_t>(section->build));
    std::shared_ptr<IManifest> manifest = manifestFactory_->CreateManifest(version.get());
    WriteManifest(vekm::join_path(folder, kManifestName), manifest.get());
}

std::string UpdaterUtil::GetLauncherManifestText() {
    const CtrlFileUpdateSection* section = LauncherSection();
    std::shared_ptr<IVersion> version =
        Version::CreateInstance(static_cast<uint32_t>(section->major), static_cast<uint32_t>(section->minor),
                                static_cast<uint32_t>(section->build));
    return manifestFactory_->CreateManifest(version.get())->Serialize();
}

void UpdaterUtil::WriteLocalLauncherManifest() {
    WriteLocalLauncherManifestToPath(fileUtil_->GetCacheDir());
    state_->SetManifestCacheValid(false);
}

std::wstring UpdaterUtil::GetLauncherArchivePath() {
    const CtrlFileUpdateSection* section = LauncherSection();
    return vekm::join_path(fileUtil_->GetCacheDir(), vekm::FromUTF8ExW(vekm::get_file_from_path(section->url)));
}

std::string UpdaterUtil::ComputeSHA512String(const std::wstring& path) {
    std::shared_ptr<IBlockingStream> file = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ_NOLINK);
    if (!file) throw std::runtime_error("Cannot open file to perform SHA512 hash");
    uint64_t length = 0;
    const std::string digest = StreamSha512(file.get(), length);
    if (digest.empty()) throw std::runtime_error("SHA512 is not available");
    return vekm::bin2hex(digest.data(), digest.size());
}
