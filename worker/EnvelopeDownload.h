#pragma once
// One fetch of a signed envelope (url + ".pk3") with the cached fallback, in
// the order its steps run: the conditional request, the download into the
// transfer file, verification with the fallback to the cached envelope when
// the fresh one is damaged, the refusal of a rolled-back serial, and keeping
// the fresh envelope with its validators and serial.
//
// Files in the cache folder: the cached envelope (the envelope URL's last
// segment), "temp.pk3" (the transfer, never left behind) and the cached
// envelope's name + ".serial" (the highest serial verified so far).
//
// Threading: one object, one thread, one Run. Messages go to the log given
// (IWorker::LogError, which takes its own lock); the other services must be
// usable from the calling thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "vek/base/vek_buf.h"

class IConfig;
class IFileUtil;
class IUnzipFactory;
class IWorker;

class EnvelopeDownload {
public:
    // The serial file as found.
    struct SerialRecord {
        enum State { Missing, Damaged, Read } state = Missing;
        int64_t serial = 0;  // 0 unless Read
    };

    struct Services {
        IConfig* config = nullptr;  // validators; none sent or kept without it
        IFileUtil* fileUtil = nullptr;
        IUnzipFactory* unzipFactory = nullptr;  // without it, the runtime library's zip reader
        IWorker* log = nullptr;
        // The download ends soon after this turns true.
        const std::atomic<bool>* cancel = nullptr;
        // When this is true as the download ends early, the download's own
        // message gives way to timedOutMessage: the cancel was a deadline.
        const std::atomic<bool>* timedOut = nullptr;
        std::string timedOutMessage;
    };

    EnvelopeDownload(const Services& services, const std::string& url);

    // The verified payload (see Worker::DownloadAndDecrypt for what it
    // throws).
    std::string Run();

private:
    struct Validators {
        std::string lastModified;
        std::string etag;
    };

    void RequireUpdateKey();
    void ReadValidators();
    void Download();
    vek_buf VerifyWithFallback();
    vek_buf OpenCachedAfterFailure();
    int64_t RefuseRollback(vek_buf& payload);
    std::optional<vek_buf> TryOpenCachedEnvelope();
    void KeepFreshEnvelope(int64_t serial, int64_t highest);
    void RecordSerial(int64_t serial);

    vek_buf OpenEnvelope(const std::wstring& path);
    bool MoveTransferToCache();
    void RemoveTransferFile();
    void Log(const std::string& message);

    const Services services_;
    const std::string name_;
    const std::string envelopeUrl_;
    std::wstring cachedPath_;
    std::wstring transferPath_;
    std::wstring serialPath_;

    bool haveCached_ = false;
    Validators sent_;
    Validators received_;
    // The envelope in the transfer file is the one being verified.
    bool fresh_ = false;
    SerialRecord record_;
    // The floor: no lower serial is taken.
    int64_t highest_ = 0;
};
