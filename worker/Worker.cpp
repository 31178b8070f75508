#include "worker/Worker.h"

#include <exception>
#include <stdexcept>

#include "vek/net/VekClientFactory.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/volumes/VekVolumeWatch.h"
#include "worker/ControlFileFetch.h"
#include "worker/IdDatabaseFetch.h"

namespace {

constexpr uint32_t kIdlePassDelayMs = 10;

}  // namespace

std::shared_ptr<IWorker> Worker::GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                             IUnzipFactory* unzipFactory) {
    return GetInstance(config, fileUtil, policyFactory, unzipFactory, BoardNetwork(), WorkerTiming());
}

std::shared_ptr<IWorker> Worker::GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                             IUnzipFactory* unzipFactory, const BoardNetwork& boardNetwork) {
    return GetInstance(config, fileUtil, policyFactory, unzipFactory, boardNetwork, WorkerTiming());
}

std::shared_ptr<IWorker> Worker::GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                             IUnzipFactory* unzipFactory, const BoardNetwork& boardNetwork,
                                             const WorkerTiming& timing) {
    Worker* w = new Worker(config, fileUtil, policyFactory, unzipFactory, boardNetwork, timing);
    return std::shared_ptr<IWorker>(w, [](IWorker* p) { static_cast<Worker*>(p)->DeleteInstance(); });
}

Worker::Worker(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory, IUnzipFactory* unzipFactory,
               const BoardNetwork& boardNetwork, const WorkerTiming& timing)
    : config_(config),
      fileUtil_(fileUtil),
      policyFactory_(policyFactory),
      unzipFactory_(unzipFactory),
      timing_(timing),
      boardNetwork_(boardNetwork) {
    mutexOwner_ = VekThreadMutex::GetInstance();
    mutex_ = mutexOwner_.get();
    boardClientOwner_ = VekClientFactory::CreateInstance();
    boardClient_ = boardClientOwner_.get();
    if (timing_.listenForVolumes) volumeWatch_ = VekVolumeWatch::GetInstance();
    vek_create_thread(&thread_, ThreadEntryStatic, this);
}

Worker::~Worker() {
    quit_ = true;
    vek_wait_thread(thread_);
}

void* Worker::ThreadEntryStatic(void* worker) {
    static_cast<Worker*>(worker)->ThreadEntry();
    return nullptr;
}

void Worker::ThreadEntry() {
    // A failure in the start-up steps or in a pass is logged, and the loop
    // carries on; no start-up step runs a second time (the ID database is
    // tried again by the passes while it has not arrived).
    try {
        StartUpSteps();
    } catch (const std::exception& e) {
        LogError(std::string("Unexpected exception: ") + e.what());
    }
    while (!quit_) {
        try {
            RunPass();
        } catch (const std::exception& e) {
            LogError(std::string("Unexpected exception: ") + e.what());
        }
    }
    // Joined here, on the thread that started them; the cancel reaches each
    // download within one wait slice.
    controlFetch_.reset();
    idFetch_.reset();
}

// Drives never wait for the network: both fetches run on threads of their
// own, and the first pass scans at once.
void Worker::StartUpSteps() {
    OpenBroadcastReceiver();
    if (quit_) return;
    StartControlFileFetch();
    DownloadDiscAndPlayerIDs();
}

void Worker::StartUpFetchesThink() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    if (controlFileStepOver_ && idFirstAttemptOver_) idDatabaseLoaded_ = true;
}

bool Worker::PeriodicScanDue() {
    bool requested;
    {
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        requested = rescanRequested_;
        rescanRequested_ = false;
    }
    const bool volumeChanged = volumeWatch_ && volumeWatch_->TakeChange();
    return requested || volumeChanged || !scannedOnce_ ||
           VekTimerUtil::GetElapsedMs(lastScanTime_) > timing_.driveScanIntervalMs;
}

void Worker::RunPass() {
    if (PeriodicScanDue()) {
        // A scan that throws still waits its 2 seconds before the next try,
        // so a lasting failure adds one log line per interval, not per pass.
        try {
            FindDrives();
            ScanDrives();
        } catch (...) {
            lastScanTime_ = VekTimerUtil::RefreshTimer();
            scannedOnce_ = true;
            throw;
        }
        if (broadcastReceiver_) ScanForKorvidBroadcasts();
        lastScanTime_ = VekTimerUtil::RefreshTimer();
        scannedOnce_ = true;
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        ++scanPassCount_;
    }
    ControlFileThink();
    IdDatabaseThink();
    StartUpFetchesThink();
    if (BoardConnectDue()) KorvidDeviceConnect();
    KorvidDeviceThink();
    // The 1 ms pass is there for an open board link; without one, a thousand
    // wakeups a second were the worker's whole idle cost. A request for a
    // board, a due scan and the quit flag still wait no more than this.
    VekTimerUtil::MakeDelay(boardStream_ ? 1 : kIdlePassDelayMs);
}

// --- accessors ---

ICtrlFile* Worker::GetCtrlFileInstance() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return ctrlFile_.get();
}

DriveRootSet Worker::EnumerateKorvidDriveRootPaths() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return driveRoots_;
}

void Worker::RefreshDrive(const std::wstring& root) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    if (drives_.erase(root) == 0) throw std::runtime_error("Unable to find requested root path to refresh it");
    ++drivesChangeCount_;
    rescanRequested_ = true;
}

uint32_t Worker::GetScanPassCount() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return scanPassCount_;
}

uint32_t Worker::GetKorvidDriveInfoChangeCount() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return drivesChangeCount_;
}

DriveInfoMap Worker::EnumerateKorvidDriveInfo() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return drives_;
}

bool Worker::DiscAndPlayerIDsSuccessfullyLoaded() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return idDatabaseLoaded_;
}

BoardAddressMap Worker::EnumerateKorvidIpAddresses() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return boardAddresses_;
}

uint32_t Worker::GetKorvidIpAddressesChangeCount() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return boardAddressesChangeCount_;
}

void Worker::AttachToKorvidDevice(const std::string& address) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    requestedBoardAddress_ = address;
}

std::string Worker::GetKorvidDeviceLog() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    std::string out;
    out.swap(boardLog_);
    return out;
}

void Worker::LogError(const std::string& message) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    errorLog_.push_back(message);
}

std::list<std::string> Worker::GetErrorLog() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    std::list<std::string> out;
    out.swap(errorLog_);
    return out;
}
