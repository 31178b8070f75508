#include "updater/UpdaterUtil.h"

#include <cctype>
#include <stdexcept>

#include "app/IConfig.h"
#include "app/IFileUtil.h"
#include "app/IPlatform.h"
#include "app/IUnzipFactory.h"
#include "updater/ICtrlFile.h"
#include "updater/IManifestFactory.h"
#include "updater/IUpdaterState.h"
#include "updater/Manifest.h"
#include "updater/ManifestNotFoundException.h"
#include "updater/Version.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/crypto/VekSha512.h"
#include "vek/text/numstr.h"
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "worker/IWorker.h"

namespace {

const wchar_t kManifestName[] = L"manifest.json.txt";
constexpr uint32_t kHashBlock = 4096;

// The 64 SHA-512 digest bytes of everything from the stream's position on,
// read block by block so that an archive of any size takes one block of
// memory; "" when SHA-512 is not available. length receives the bytes read.
std::string StreamSha512(IBlockingStream* stream, uint64_t& length) {
    VekSha512 sha;
    std::string block(kHashBlock, '\0');
    length = 0;
    for (;;) {
        const uint32_t got = stream->Read(&block[0], kHashBlock);
        sha.Update(block.data(), got);
        length += got;
        if (got < kHashBlock) break;
    }
    uint8_t digest[VekSha512::kDigestSize];
    if (!sha.Finish(digest)) return std::string();
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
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
        case DOWNLOAD_TRANSFERRING:
            Transfer(download);
            break;
        case DOWNLOAD_TRANSFERRED:
            try {
                Verify(download);
            } catch (const std::exception& e) {
                Fail(download, e.what());
            }
            break;
        default:
            break;
    }
}

void UpdaterUtil::Transfer(DownloadState* download) {
    IDownloader* downloader = download->downloaderView;
    if (!downloader) return;
    try {
        downloader->Think();
        // A response without Content-Length completes with a total of 0; it
        // goes on to verification, which fails it by its length, instead of
        // downloading for the rest of the run.
        if (!downloader->IsComplete()) return;
    } catch (const std::exception& e) {
        Fail(download, e.what());
        return;
    }
    download->downloaderView = nullptr;
    download->downloader.reset();
    download->state = DOWNLOAD_TRANSFERRED;
}

void UpdaterUtil::Verify(DownloadState* download) {
    IBlockingStream* file = download->fileView;
    if (!file) {
        Fail(download, "Downloaded file is not open");
        return;
    }
    uint64_t length = file->GetLength();
    if (download->expectedLength < 0 || length != static_cast<uint64_t>(download->expectedLength)) {
        Fail(download, "Length of the downloaded file (" + numstr::ToStr(static_cast<unsigned long long>(length)) +
                           ") does not match expected length (" +
                           numstr::ToStr(static_cast<long long>(download->expectedLength)) + ")");
        return;
    }
    std::string actual;
    uint64_t hashed = 0;
    if (file->Seek(0, VEK_SEEK_START)) actual = StreamSha512(file, hashed);
    std::string expected;
    // Digests compare as bytes, so the control file may write its hexadecimal
    // digits in either case; text that is not a whole digest never matches.
    bool matches = hashed == length && DigestFromHex(download->expectedSha512, expected) && actual == expected;
    if (!matches) {
        Fail(download, "SHA512 of downloaded file does not match expected SHA512");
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
    try {
        std::shared_ptr<IUnzip> archive = unzipFactory_->CreateUnzipInstance(install->archivePath);
        // A damaged archive is refused before anything is written.
        archive->TestAll();
        archive->ExtractAll(install->targetFolder);
        install->state = INSTALL_EXTRACTED;
    } catch (const std::exception& e) {
        install->state = INSTALL_FAILED;
        worker_->LogError(e.what());
    }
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

void UpdaterUtil::WriteManifest(const std::wstring& path, IManifest* manifest) {
    std::shared_ptr<IBlockingStream> file;
    try {
        file = fileUtil_->Create(path);
    } catch (const std::exception&) {
        file.reset();
    }
    if (!file) throw std::runtime_error("Unable to create manifest file");
    std::string text = manifest->Serialize();
    // A manifest cut short would claim nothing readable; say so rather than
    // report the drive as updated.
    if (file->Write(text.data(), static_cast<uint32_t>(text.size())) != text.size()) {
        throw std::runtime_error("Unable to write manifest file");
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

void UpdaterUtil::WriteLocalLauncherManifest() {
    WriteLocalLauncherManifestToPath(fileUtil_->GetCacheDir());
    state_->SetManifestCacheValid(false);
}

std::wstring UpdaterUtil::GetLauncherArchivePath() {
    const CtrlFileUpdateSection* section = LauncherSection();
    return vekm::join_path(fileUtil_->GetCacheDir(), vekm::FromUTF8ExW(vekm::get_file_from_path(section->url)));
}

std::string UpdaterUtil::ComputeSHA512String(const std::wstring& path) {
    std::shared_ptr<IBlockingStream> file = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    if (!file) throw std::runtime_error("Cannot open file to perform SHA512 hash");
    uint64_t length = 0;
    const std::string digest = StreamSha512(file.get(), length);
    if (digest.empty()) throw std::runtime_error("SHA512 is not available");
    return vekm::bin2hex(digest.data(), digest.size());
}
