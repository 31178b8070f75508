#pragma once
// Owns the program's one background thread and the device-side state the
// window shows. The thread starts in the constructor and is joined by the
// destructor, which waits for the current task to return: it is never
// cancelled. Standard exceptions escaping a task are logged, never thrown
// out of the thread.
//
// Locking: mutex_ guards every field marked below. Tasks hold it only to
// copy state in and out, to read and parse a new drive's policy file and for
// each ID name lookup; SavePolicy holds it for the whole write.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vek/streams/IBlockingStream.h"
#include "vek/base/VekDeleter.h"
#include "vek/threads/VekThreadMutex.h"
#include "vek/base/vek_buf.h"
#include "vek/threads/vek_thread.h"
#include "worker/BoardNetwork.h"
#include "worker/EnvelopeDownload.h"
#include "contracts/DiscInfo.h"
#include "contracts/DriveInfo.h"
#include "contracts/IWorker.h"
#include "worker/WorkerTiming.h"

class IConfig;
class IFileUtil;
class INonblockingStream;
class IVekClient;
class VekUdpReceiver;
class vek_socket_presenter;
class IPolicyFactory;
class IUnzipFactory;
class IdDatabaseFetch;
class ControlFileFetch;
class VekVolumeWatch;

class Worker : public IWorker, public VekDeleter {
public:
    // Never returns an empty pointer; the worker thread is running when it
    // returns. fileUtil and policyFactory must be given for drives to be
    // scanned; without them drives are found but never read.
    static std::shared_ptr<IWorker> GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                                IUnzipFactory* unzipFactory);
    // The same on another board network (see BoardNetwork): for tests only.
    static std::shared_ptr<IWorker> GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                                IUnzipFactory* unzipFactory, const BoardNetwork& boardNetwork);
    // The same with other time limits (see WorkerTiming): for tests only.
    static std::shared_ptr<IWorker> GetInstance(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory,
                                                IUnzipFactory* unzipFactory, const BoardNetwork& boardNetwork,
                                                const WorkerTiming& timing);

    // Fetches the signed envelope at url + ".pk3" (worker thread only; also
    // called by tests), verifies it and answers its payload. A fresh envelope
    // that verifies replaces the cached one in the cache folder and its HTTP
    // validators are kept in the settings; otherwise the cached envelope is
    // used, after logging the download's failure or "Downloaded file was
    // corrupt". A payload whose serial is below the floor (the higher of the
    // serial file and the cached envelope's own serial) is refused. Throws
    // std::runtime_error when neither yields a payload, with the reason from
    // the cached envelope (a zip reader or decrypt_buf message), the
    // refusal of a rolled-back serial, or the update key's message. The
    // steps are EnvelopeDownload's.
    std::string DownloadAndDecrypt(const std::string& url);

    ICtrlFile* GetCtrlFileInstance() override;
    DriveRootSet EnumerateKorvidDriveRootPaths() override;
    void RefreshDrive(const std::wstring& root) override;
    DriveInfoMap EnumerateKorvidDriveInfo() override;
    void SavePolicy(std::shared_ptr<IPolicy> policy, const std::wstring& root) override;
    bool DiscAndPlayerIDsSuccessfullyLoaded() override;
    bool DiscNamesAvailable() override { return idNamesLoaded_; }
    BoardAddressMap EnumerateKorvidIpAddresses() override;
    uint32_t GetKorvidIpAddressesChangeCount() override;
    uint32_t GetKorvidDriveInfoChangeCount() override;
    void AttachToKorvidDevice(const std::string& address) override;
    std::string GetKorvidDeviceLog() override;
    bool ReserveDrive(const std::wstring& root) override;
    void ReleaseDrive(const std::wstring& root) override;
    bool IsDriveReserved(const std::wstring& root) override;
    void LogError(const std::string& message) override;
    std::list<std::string> GetErrorLog() override;

    void DeleteInstance() override { delete this; }

    // Passes of drive discovery and scanning (with the board broadcasts read
    // in the same pass) completed since start: a program that answers once,
    // such as the command-line program, waits for the first.
    uint32_t GetScanPassCount();

    // Makes the record's policy list exactly the record's images, all
    // required, keeping instantSeeking of images already listed; an empty
    // default becomes the first image. Touches nothing but the record.
    static void NormalizePolicy(DriveInfo& drive);

    // Identifies one disc image, naming it from the ID database under the
    // mutex. Throws as DiscImageScanner::Scan.
    DiscInfo ScanDiscImage(const std::wstring& path);

    // How long a blocking download may go without receiving anything before
    // it is given up.
    static constexpr uint32_t kDownloadStallLimitMs = 30000;

    // Fetches url (http:// only) into output with a conditional GET that
    // sends lastModified and etag (empty for none), blocking until the whole
    // body has arrived. On 200 the body is written and both validators are
    // replaced by the server's (empty when it sent none); on 304 nothing is
    // written or changed. A body is read only by its Content-Length.
    //
    // Throws std::runtime_error: "Connection failed: <host>:<port> did not
    // answer (<which server, and the setting that names it>)"; "HTTP failure when
    // trying to GET"; "Error trying to get headers via HTTP GET"; "Error
    // receiving stream over HTTP"; "HTTP GET error.  Expected result 200, but
    // got <code>"; "Unable to write the downloaded data" when output takes
    // fewer bytes than given; kDownloadStalled after stallLimitMs without
    // progress; kDownloadCancelled soon after *quit (when given) turns true;
    // kDownloadTooLarge, before anything is written, when the response
    // announces more than maxBytes. output may then hold part of the body.
    static void DownloadFileToStream(IBlockingStream* output, const std::string& url, std::string& lastModified,
                                     std::string& etag, const std::atomic<bool>* quit = nullptr,
                                     uint32_t stallLimitMs = kDownloadStallLimitMs, uint64_t maxBytes = UINT64_MAX);
    static const char kDownloadStalled[];
    static const char kDownloadCancelled[];
    static const char kDownloadTooLarge[];
    // Thrown by DownloadAndDecrypt when the download failed (already logged)
    // and no earlier copy is cached; the start-up step does not log it again.
    static const char kNothingCached[];

private:
    Worker(IConfig* config, IFileUtil* fileUtil, IPolicyFactory* policyFactory, IUnzipFactory* unzipFactory,
           const BoardNetwork& boardNetwork, const WorkerTiming& timing);
    ~Worker() override;

    static void* ThreadEntryStatic(void* worker);
    void ThreadEntry();
    void StartUpSteps();
    // The update control file (WorkerEnvelope.cpp): fetched on a thread of
    // its own, published by ControlFileThink on the pass that finds it done.
    EnvelopeDownload::Services EnvelopeServices();
    void StartControlFileFetch();
    void ControlFileThink();
    // Sets the ID database loaded flag once both start-up fetches are over.
    void StartUpFetchesThink();
    // The message of a policy file that could not be written to the drive.
    static std::string PolicyWriteFailure(const std::wstring& root, size_t bytes);
    void RunPass();
    bool PeriodicScanDue();

    // The disc and player ID database (WorkerIdDatabase.cpp). The start-up
    // step starts the first attempt and returns: drives are scanned at once
    // and named when the names arrive. IdDatabaseThink, on every pass,
    // finishes a running attempt (abandoning it at the attempt limit) and
    // starts the next one while none has succeeded. Attempts run on a
    // thread of their own; failures are logged, leaving the names as they
    // were.
    void DownloadDiscAndPlayerIDs();
    void IdDatabaseThink();
    void StartIdDatabaseAttempt();
    // True once the running attempt is over: taken, or abandoned at the
    // attempt limit.
    bool FinishIdDatabaseAttempt();
    void RenameScannedImages();

    void FindDrives();
    void ScanDrives();
    DriveInfo ScanDrive(const std::wstring& root);
    // Marks root as being scanned unless the updater holds it.
    bool BeginScan(const std::wstring& root);
    void EndScan();
    void ReadDiscFolder(DriveInfo& drive);
    void CreateMissingPolicyFile(DriveInfo& drive);
    void ReadManifest(DriveInfo& drive);
    std::string LookUpName(const std::map<uint32_t, std::string>& names, uint32_t id);

    // Boards on the network and the link to one of them (WorkerBoards.cpp).
    void OpenBroadcastReceiver();
    void ScanForKorvidBroadcasts();
    bool BoardConnectDue();
    void KorvidDeviceConnect();
    void KorvidDeviceThink();
    void KorvidDeviceDisconnect();
    uint32_t BoardClockNow();
    void AppendToBoardLog(const char* text, size_t length);

    vek_thread_handle thread_ = nullptr;
    std::shared_ptr<VekThreadMutex> mutexOwner_;
    VekThreadMutex* mutex_ = nullptr;
    // Written by the window thread, read by the worker thread.
    std::atomic<bool> quit_{false};
    IConfig* config_;
    IFileUtil* fileUtil_;
    IPolicyFactory* policyFactory_;
    IUnzipFactory* unzipFactory_;
    uint32_t lastScanTime_ = 0;
    bool scannedOnce_ = false;
    // The control file's start-up fetch; empty once it is over. Worker
    // thread only.
    std::unique_ptr<ControlFileFetch> controlFetch_;
    const WorkerTiming timing_;
    // The system's notice of a volume mounted or gone: a drive shows the
    // moment it is mounted. Empty where the system gives none; the periodic
    // scan, which also covers folders in KORVID_DRIVE_ROOTS, stays either way.
    // Worker thread only.
    std::shared_ptr<VekVolumeWatch> volumeWatch_;

    // The ID database attempts; worker thread only. The URLs are empty when
    // the server setting is not valid: nothing is tried then.
    std::unique_ptr<IdDatabaseFetch> idFetch_;
    bool idFirstAttemptOver_ = false;
    std::string discUrl_;
    std::string playerUrl_;
    uint32_t idAttemptStart_ = 0;
    // When the last attempt failed, and the wait before the next one.
    uint32_t idFailedAt_ = 0;
    uint32_t idRetryDelayMs_ = 0;
    // Read by the window's thread too.
    std::atomic<bool> idNamesLoaded_{false};
    bool driveAdded_ = false;
    // The last failed attempt's log: a retry failing the same way is not
    // logged again, so a server that stays down adds no line a minute.
    std::vector<std::string> idLastFailure_;

    // The board network; everything below up to the connected address is
    // used by the worker thread alone.
    const BoardNetwork boardNetwork_;
    // Empty when the port could not be bound: boards are then never heard.
    std::shared_ptr<VekUdpReceiver> broadcastReceiverOwner_;
    VekUdpReceiver* broadcastReceiver_ = nullptr;
    std::shared_ptr<IVekClient> boardClientOwner_;
    IVekClient* boardClient_ = nullptr;
    std::shared_ptr<vek_socket_presenter> boardSocket_;
    // Empty while no board is linked.
    std::shared_ptr<INonblockingStream> boardStreamOwner_;
    INonblockingStream* boardStream_ = nullptr;

    // Guarded by mutex_.
    std::shared_ptr<ICtrlFile> ctrlFile_;
    bool controlFileStepOver_ = false;
    // Both start-up fetches are over: the control file's and the first
    // attempt at the ID database (what DiscAndPlayerIDsSuccessfullyLoaded
    // answers; the window takes a missing control file for final then).
    bool idDatabaseLoaded_ = false;
    DriveRootSet driveRoots_;
    std::map<uint32_t, std::string> discNames_;
    std::map<uint32_t, std::string> playerNames_;
    DriveInfoMap drives_;
    uint32_t drivesChangeCount_ = 0;
    // Drives the updater holds (ReserveDrive), and the drive the worker
    // thread is scanning right now (empty: none).
    DriveRootSet reservedDrives_;
    std::wstring scanningRoot_;
    // A drive was dropped to be read again (RefreshDrive): the next pass
    // scans without waiting out the interval, so that the window is without
    // the drive's record for as short a time as can be.
    bool rescanRequested_ = false;
    std::list<std::string> errorLog_;
    uint32_t scanPassCount_ = 0;

    // Boards, guarded by mutex_.
    std::string connectedBoardAddress_;
    BoardAddressMap boardAddresses_;
    uint32_t boardAddressesChangeCount_ = 0;
    std::string requestedBoardAddress_;
    std::string boardLog_;
};
