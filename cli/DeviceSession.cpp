#include "cli/DeviceSession.h"

#include <stdexcept>

#include "cli/CliText.h"
#include "cli/Output.h"
#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "policy/PolicyFactory.h"
#include "services/CacheDir.h"
#include "services/Config.h"
#include "services/FileUtil.h"
#include "services/Platform.h"
#include "services/UnzipFactory.h"
#include "vek/process/vek_console.h"
#include "vek/text/vekm_text.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/Worker.h"

namespace {

constexpr uint32_t kPollMs = 10;

bool IsAbsolute(const std::wstring& path) {
    return (!path.empty() && (path[0] == L'/' || path[0] == L'\\')) || (path.size() >= 2 && path[1] == L':');
}

// The same folder named the same way: absolute, with "/" separators and a
// final one, so that "drive", "./drive/" and "/mnt/drive" match one root.
std::wstring Comparable(const std::wstring& path, const std::wstring& currentDir) {
    std::wstring absolute = path;
    while (absolute.compare(0, 2, L"./") == 0) absolute.erase(0, 2);
    if (!IsAbsolute(absolute)) absolute = vekm::join_path(currentDir, absolute);
    std::wstring out = CliText::AsRoot(absolute);
    for (wchar_t& c : out) {
        if (c == L'\\') c = L'/';
    }
    return out;
}

}  // namespace

DeviceSession::DeviceSession(bool development) {
    config_ = Config::GetInstance();
    // The window's settings give the control file's validators, so an
    // unchanged file is not fetched again. They are never saved from here:
    // the settings are the window's.
    try {
        config_->Load(CacheDir::GetCacheDir());
    } catch (const std::exception&) {}
    config_->SetQuality(development ? QUALITY_DEV : QUALITY_STABLE);
    policyFactory_ = PolicyFactory::GetInstance();
    fileUtil_ = FileUtil::CreateInstance();
    unzipFactory_ = UnzipFactory::CreateInstance();
    platform_ = Platform::CreateInstance();
    WorkerTiming timing;
    timing.idDatabaseAttemptMs = kDiscDatabaseLimitMs;
    worker_ = Worker::GetInstance(config_.get(), fileUtil_.get(), policyFactory_.get(), unzipFactory_.get(),
                                  BoardNetwork(), timing);
    concreteWorker_ = static_cast<Worker*>(worker_.get());
}

// The worker's thread is joined first, before what it uses.
DeviceSession::~DeviceSession() {
    concreteWorker_ = nullptr;
    worker_.reset();
    platform_.reset();
    unzipFactory_.reset();
    fileUtil_.reset();
    policyFactory_.reset();
    config_.reset();
}

// The worker lists drives before its start-up fetches end (they never hold
// the drives); a command answers once both have ended too, so that the
// images carry their names and the control file is there when one came.
bool DeviceSession::WaitForFirstPass() {
    if (!WaitForPass(1)) return false;
    while (!worker_->DiscAndPlayerIDsSuccessfullyLoaded()) {
        if (vek_console_interrupted()) return false;
        VekTimerUtil::MakeDelay(kPollMs);
    }
    return true;
}

bool DeviceSession::WaitForNextPass() { return WaitForPass(concreteWorker_->GetScanPassCount() + 1); }

bool DeviceSession::WaitForPass(uint32_t count) {
    while (concreteWorker_->GetScanPassCount() < count) {
        if (vek_console_interrupted()) return false;
        VekTimerUtil::MakeDelay(kPollMs);
    }
    return true;
}

DriveInfo DeviceSession::FindDrive(const std::string& path) {
    const std::wstring currentDir = fileUtil_->GetCurrentDir();
    const std::wstring wanted = Comparable(CliText::FromArgument(path), currentDir);
    for (const auto& drive : worker_->EnumerateKorvidDriveInfo()) {
        if (Comparable(drive.first, currentDir) == wanted) return drive.second;
    }
    throw std::runtime_error("No Korvid drive at " + path);
}

const DiscInfo& DeviceSession::FindImage(const DriveInfo& drive, const std::string& name) {
    const std::wstring wanted = CliText::FromArgument(name);
    for (const DiscInfo& image : drive.discImages) {
        if (image.fileName == wanted) return image;
    }
    throw std::runtime_error("No disc image " + name + " on the Korvid drive at " + CliText::Utf8(drive.rootPath));
}

void DeviceSession::ReportErrors(Output& out) {
    for (const std::string& message : worker_->GetErrorLog()) out.Message(message);
}
