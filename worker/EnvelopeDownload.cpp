#include "worker/EnvelopeDownload.h"

#include <exception>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>

#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IUnzipFactory.h"
#include "contracts/IWorker.h"
#include "updater/CtrlFile.h"
#include "vek/crypto/OpenSslHandles.h"
#include "vek/files/VekFileIO.h"
#include "vek/streams/FileReplacer.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/numstr.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "vek/zip/VekUnzipFactory.h"
#include "worker/EnvelopeFormat.h"
#include "worker/Worker.h"
#include "worker/WorkerEnvelope.h"

namespace {

namespace ef = envelope_format;

// The highest serial verified so far, beside the cached envelope: a decimal
// number, written whole or not at all.
const wchar_t kSerialSuffix[] = L".serial";
constexpr size_t kMaxSerialFileBytes = 64;
const std::string kUnreadableSerialRecord =
    "The record of the highest update control file serial number verified so far cannot be read; it is made "
    "again from the cached control file: ";

// A line end after the number, as an editor leaves it, is allowed.
EnvelopeDownload::SerialRecord ReadSerialRecord(const std::wstring& path, IFileUtil* fileUtil) {
    EnvelopeDownload::SerialRecord record;
    if (!fileUtil->FileExists(path)) return record;
    record.state = EnvelopeDownload::SerialRecord::Damaged;
    std::shared_ptr<IBlockingStream> stream = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    std::string text;
    if (!stream || !StreamHelpers::StreamToStringLimited(stream.get(), kMaxSerialFileBytes, text)) return record;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return record;
    record.state = EnvelopeDownload::SerialRecord::Read;
    record.serial = static_cast<int64_t>(numstr::ToUint64(text));
    return record;
}

// A payload that is not a control file, or whose stamp is malformed, counts
// as one without a serial.
int64_t SerialOf(const vek_buf& payload) {
    try {
        return CtrlFile::ReadStamp(std::string(reinterpret_cast<const char*>(payload.data_const()), payload.size()))
            .serial;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string RefusedSerial(int64_t serial, int64_t highest, bool cachedInUse) {
    return "Refused the update control file from the server: its serial number " + std::to_string(serial) +
           " is lower than " + std::to_string(highest) +
           ", that of a control file verified before. The server may be serving an old file; " +
           (cachedInUse ? "the cached control file stays in use."
                        : "no cached control file can be used instead, so none is in use.");
}

// The three members from either kind of reader; each must be present and
// read in full, else the reader throws.
template <typename Reader>
vek_buf DecryptMembers(Reader& reader, const std::string& name) {
    const vek_buf key = reader.ReadFile(name + ef::kKeySuffix);
    const vek_buf body = reader.ReadFile(name + ef::kBodySuffix);
    const vek_buf signature = reader.ReadFile(name + ef::kSignatureSuffix);
    vek_buf payload;
    std::string error;
    if (!decrypt_buf(key.data_const(), key.size(), body.data_const(), body.size(), signature.data_const(),
                     signature.size(), payload, error)) {
        throw std::runtime_error(error);
    }
    return payload;
}

}  // namespace

EnvelopeDownload::EnvelopeDownload(const Services& services, const std::string& url)
    : services_(services), name_(vekm::get_file_from_path(url)), envelopeUrl_(url + ef::kEnvelopeSuffix) {}

std::string EnvelopeDownload::Run() {
    if (!services_.fileUtil) throw std::runtime_error("Could not create Korvid cache folder");
    const std::wstring cacheDir = services_.fileUtil->GetCacheDir();
    cachedPath_ = vekm::join_path(cacheDir, vekm::str_conv(vekm::get_file_from_path(envelopeUrl_)));
    transferPath_ = cacheDir + L"/temp.pk3";
    serialPath_ = cachedPath_ + kSerialSuffix;

    RequireUpdateKey();
    ReadValidators();
    Download();
    vek_buf payload = VerifyWithFallback();
    const int64_t serial = RefuseRollback(payload);
    if (fresh_) {
        KeepFreshEnvelope(serial, highest_);
    } else {
        // A missing or damaged record is put right from the cached envelope.
        RecordSerial(highest_);
    }
    return std::string(reinterpret_cast<const char*>(payload.data_const()), payload.size());
}

// Without a usable key nothing can verify, and falling back to another key
// would defeat the point of naming one: stop here, naming the file.
void EnvelopeDownload::RequireUpdateKey() {
    std::string keyError;
    PkeyPtr key(make_pub_key(keyError));
    if (!key) throw std::runtime_error(keyError);
}

// Validators are sent only when there is a cached envelope to fall back to:
// a 304 answer is useless without one.
void EnvelopeDownload::ReadValidators() {
    haveCached_ = services_.fileUtil->FileExists(cachedPath_);
    if (haveCached_ && services_.config) {
        sent_.lastModified = services_.config->GetCtrlHttpLastModified();
        sent_.etag = services_.config->GetCtrlHttpETag();
    }
    received_ = sent_;
}

void EnvelopeDownload::Download() {
    std::shared_ptr<IBlockingStream> transfer;
    try {
        transfer = services_.fileUtil->Create(transferPath_);
    } catch (const std::exception&) {
        Log("Unable to create file: " + vekm::ToUTF8Ex(transferPath_));
    }
    if (transfer) {
        try {
            // Bounded by the largest envelope that could verify, so that a
            // hostile server's endless answer is refused at once and start-up
            // goes on with the cached envelope.
            Worker::DownloadFileToStream(transfer.get(), envelopeUrl_, received_.lastModified, received_.etag,
                                         services_.cancel, Worker::kDownloadStallLimitMs, ef::kMaxEnvelopeBytes);
            // The download returns normally on 200 and on 304; a 304 writes
            // nothing and leaves the validators as they were sent.
            const bool notModified = haveCached_ && (!sent_.lastModified.empty() || !sent_.etag.empty()) &&
                                     transfer->GetLength() == 0 && received_.lastModified == sent_.lastModified &&
                                     received_.etag == sent_.etag;
            fresh_ = !notModified;
        } catch (const std::exception& e) {
            Log(services_.timedOut && *services_.timedOut ? services_.timedOutMessage : std::string(e.what()));
        }
        transfer.reset();  // closed before it is opened as an archive or moved
    }
    // A transfer file that is not about to be opened (a 304 answer, which
    // writes nothing, or a failure) is of no use to anyone: the cache keeps
    // only what a later run needs.
    if (!fresh_) RemoveTransferFile();
}

vek_buf EnvelopeDownload::VerifyWithFallback() {
    if (!fresh_) return OpenCachedAfterFailure();
    try {
        return OpenEnvelope(transferPath_);
    } catch (const std::exception&) {
        // The precise reason is not logged: a fresh envelope either verifies
        // or is treated as damaged in transit.
        Log("Downloaded file was corrupt");
    }
    fresh_ = false;
    RemoveTransferFile();
    return OpenCachedAfterFailure();
}

// Without a cached copy the reader's "Opening zip file failed" would only
// repeat the download's failure, which is logged already.
vek_buf EnvelopeDownload::OpenCachedAfterFailure() {
    if (!haveCached_) throw std::runtime_error(Worker::kNothingCached);
    return OpenEnvelope(cachedPath_);
}

// A server (or someone between it and the program) may serve an old
// envelope, properly signed, naming builds with known faults. Once a serial
// has been verified, nothing lower is taken, including a file from before
// serials existed; the cached envelope, which carried the highest, stays in
// use. Answers the serial of the payload kept.
//
// The floor is the higher of the serial file and the cached envelope's own
// serial: the file alone can be deleted or damaged, and the cached envelope
// alone can be missing. A file that cannot be read lowers nothing.
int64_t EnvelopeDownload::RefuseRollback(vek_buf& payload) {
    record_ = ReadSerialRecord(serialPath_, services_.fileUtil);
    if (record_.state == SerialRecord::Damaged) {
        Log(kUnreadableSerialRecord + vekm::ToUTF8Ex(serialPath_));
    }
    std::optional<vek_buf> cached;
    if (fresh_) {
        cached = TryOpenCachedEnvelope();
    } else {
        cached = payload;
    }
    const int64_t cachedSerial = cached ? SerialOf(*cached) : 0;
    highest_ = std::max(record_.serial, cachedSerial);
    int64_t serial = SerialOf(payload);
    if (fresh_ && serial < highest_) {
        fresh_ = false;
        RemoveTransferFile();
        if (!cached || cachedSerial < highest_) throw std::runtime_error(RefusedSerial(serial, highest_, false));
        Log(RefusedSerial(serial, highest_, true));
        payload = std::move(*cached);
        serial = cachedSerial;
    }
    if (serial < highest_) {
        throw std::runtime_error("The cached update control file is older than one verified before (serial " +
                                 std::to_string(serial) + ", lower than " + std::to_string(highest_) + ")");
    }
    return serial;
}

// The cached envelope's payload, or nothing when it is missing or does not
// verify: its serial then counts for nothing.
std::optional<vek_buf> EnvelopeDownload::TryOpenCachedEnvelope() {
    if (!services_.fileUtil->FileExists(cachedPath_)) return std::nullopt;
    try {
        return OpenEnvelope(cachedPath_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void EnvelopeDownload::RecordSerial(int64_t serial) {
    if (record_.state == SerialRecord::Read && record_.serial >= serial) return;
    if (serial <= 0 && record_.state == SerialRecord::Missing) return;
    if (FileReplacer::Replace(serialPath_, serialPath_ + L".tmp", std::to_string(serial)) !=
        FileReplacer::Result::Done) {
        Log("Unable to record the update control file's serial number");
    }
}

// The validators and the serial describe the cached envelope, so they are
// kept only once it is in place.
void EnvelopeDownload::KeepFreshEnvelope(int64_t serial, int64_t highest) {
    if (!MoveTransferToCache()) {
        RemoveTransferFile();
        RecordSerial(highest);
        return;
    }
    if (services_.config) {
        services_.config->SetCtrlHttpLastModified(received_.lastModified);
        services_.config->SetCtrlHttpETag(received_.etag);
    }
    RecordSerial(std::max(serial, highest));
}

vek_buf EnvelopeDownload::OpenEnvelope(const std::wstring& path) {
    if (services_.unzipFactory) return DecryptMembers(*services_.unzipFactory->CreateUnzipInstance(path), name_);
    // A worker made without an unzip factory reads through the runtime
    // library's zip reader directly.
    return DecryptMembers(*VekUnzipFactory::CreateInstance(path), name_);
}

// Rename replaces the cached envelope in one step where the platform allows
// it, so there is never a moment without one; elsewhere the old one goes
// first. A failure costs only the fallback of a later run.
bool EnvelopeDownload::MoveTransferToCache() {
    try {
        try {
            VekFileIO::Move(cachedPath_, transferPath_);
        } catch (const std::exception&) {
            if (services_.fileUtil->FileExists(cachedPath_)) services_.fileUtil->Delete(cachedPath_);
            VekFileIO::Move(cachedPath_, transferPath_);
        }
        return true;
    } catch (const std::exception& e) {
        Log(std::string("Unable to keep the verified update control file: ") + e.what());
        return false;
    }
}

void EnvelopeDownload::RemoveTransferFile() {
    try {
        if (services_.fileUtil->FileExists(transferPath_)) services_.fileUtil->Delete(transferPath_);
    } catch (const std::exception& e) {
        Log(e.what());
    }
}

void EnvelopeDownload::Log(const std::string& message) {
    if (services_.log) services_.log->LogError(message);
}
