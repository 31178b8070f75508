// The signed envelope of the update control file: its cryptography and the
// worker's download with the cached fallback.
//
// Blowfish exists in OpenSSL 3 only as deprecated low-level calls (or through
// the legacy provider, which may not be installed); the envelope format
// predates that, so the low-level calls are used here, and only here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "worker/WorkerEnvelope.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "contracts/IConfig.h"
#include "contracts/IFileUtil.h"
#include "contracts/IUnzipFactory.h"
#include "korvid_update_key.h"  // generated from KORVID_UPDATE_PUBLIC_KEY
#include "updater/CtrlFile.h"
#include "vek/crypto/OpenSslHandles.h"
#include "vek/streams/FileReplacer.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/text/numstr.h"
#include "vek/threads/vek_clock.h"
#include "vek/files/VekFileIO.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/crypto/VekSha512.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/zip/VekUnzipFactory.h"
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "worker/EnvelopeFormat.h"
#include "worker/ServerAddress.h"
#include "worker/Worker.h"

namespace {

namespace ef = envelope_format;

// A buffer for key material, wiped before it is freed.
class SecretBytes {
public:
    explicit SecretBytes(size_t size) : bytes_(size) {}
    ~SecretBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    uint8_t* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

PkeyPtr ParsePublicKeyPem(const std::string& pem) {
    if (pem.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA") || EVP_PKEY_get_bits(key.get()) != ef::kKeyBits) return nullptr;
    return key;
}

// A key file is a few hundred bytes; anything huge is not one.
constexpr size_t kMaxKeyFileBytes = 1024 * 1024;

bool ReadKeyFile(const std::string& path, std::string& out) {
    std::shared_ptr<IBlockingStream> stream = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    return stream && StreamHelpers::StreamToStringLimited(stream.get(), kMaxKeyFileBytes, out);
}

// The RSA public-key operation on one block as long as the modulus, removing
// PKCS #1 v1.5 type 1 padding. False for a block of another length, a value
// out of range or bad padding.
bool RecoverBlock(EVP_PKEY* rsa, const uint8_t* in, uint32_t in_length, SecretBytes& out, size_t& out_length) {
    if (rsa == nullptr || in == nullptr) return false;
    const int size = EVP_PKEY_get_size(rsa);
    if (size <= 0 || in_length != static_cast<uint32_t>(size) || out.size() < static_cast<size_t>(size)) return false;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(rsa, nullptr));
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
        return false;
    }
    // No digest is set, so this is the bare public-key operation with the
    // padding removed, not a check of a DigestInfo of OpenSSL's own making.
    out_length = out.size();
    return EVP_PKEY_verify_recover(ctx.get(), out.data(), &out_length, in, in_length) > 0;
}

// The signature block must open to exactly the SHA-1-named DigestInfo around
// the payload's SHA-512 digest. OpenSSL 3's RSA_verify cannot check this: it
// builds the SHA-1 prefix for a 20-byte digest, so the block is compared here
// byte for byte.
bool VerifySignature(EVP_PKEY* rsa, const uint8_t* signature, uint32_t signature_length, const vek_buf& payload) {
    const std::string digest = VekSha512::Compute(payload.data_const(), payload.size());
    if (digest.size() != ef::kDigestLength) return false;
    uint8_t expected[sizeof ef::kDigestInfoPrefix + ef::kDigestLength];
    std::memcpy(expected, ef::kDigestInfoPrefix, sizeof ef::kDigestInfoPrefix);
    std::memcpy(expected + sizeof ef::kDigestInfoPrefix, digest.data(), ef::kDigestLength);
    SecretBytes recovered(signature_length);
    size_t recovered_length = 0;
    if (!RecoverBlock(rsa, signature, signature_length, recovered, recovered_length)) return false;
    return recovered_length == sizeof expected && CRYPTO_memcmp(recovered.data(), expected, sizeof expected) == 0;
}

bool Fail(std::string& error, const char* message) {
    error = message;
    return false;
}

}  // namespace

EVP_PKEY* make_pub_key(std::string& error) {
    const char* override_path = std::getenv("KORVID_UPDATE_KEY");
    if (override_path != nullptr && *override_path != '\0') {
        std::string pem;
        if (!ReadKeyFile(override_path, pem)) {
            error = std::string("Unable to read the update key file named by KORVID_UPDATE_KEY: ") + override_path;
            return nullptr;
        }
        PkeyPtr key = ParsePublicKeyPem(pem);
        if (!key) {
            error = std::string(
                        "The update key file named by KORVID_UPDATE_KEY is not a 2048-bit RSA public key "
                        "in PEM form: ") +
                    override_path;
            return nullptr;
        }
        return key.release();
    }
    PkeyPtr key = ParsePublicKeyPem(kCompiledUpdateKeyPem);
    if (!key) {
        error = "Key decryption failed.";
        return nullptr;
    }
    return key.release();
}

EVP_PKEY* make_pub_key() {
    std::string ignored;
    return make_pub_key(ignored);
}

void decrypt_data(const uint8_t* key, uint8_t* out, const uint8_t* in, uint32_t length) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(ef::kBlowfishKeyLength), key);
    unsigned char iv[sizeof ef::kIv];
    std::memcpy(iv, ef::kIv, sizeof iv);
    int position = 0;
    BF_cfb64_encrypt(in, out, static_cast<long>(length), &schedule, iv, &position, BF_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
}

bool decrypt_key(EVP_PKEY* rsa, const uint8_t* in, uint32_t in_length, uint8_t* out) {
    SecretBytes scratch(in_length);
    size_t length = 0;
    if (!RecoverBlock(rsa, in, in_length, scratch, length) || length != ef::kBlowfishKeyLength) return false;
    std::memcpy(out, scratch.data(), ef::kBlowfishKeyLength);
    return true;
}

bool decrypt_buf(const uint8_t* key, uint32_t key_length, const uint8_t* body, uint32_t body_length,
                 const uint8_t* signature, uint32_t signature_length, vek_buf& payload, std::string& error) {
    payload.dealloc();
    std::string key_error;
    PkeyPtr rsa(make_pub_key(key_error));
    if (!rsa) {
        error = key_error;
        return false;
    }

    SecretBytes blowfish_key(ef::kBlowfishKeyLength);
    if (!decrypt_key(rsa.get(), key, key_length, blowfish_key.data())) return Fail(error, "Key decryption failed.");

    std::vector<uint8_t> plain;
    try {
        plain.resize(body_length);
    } catch (const std::bad_alloc&) {
        return Fail(error, "Memory allocation failed.");
    }
    if (body_length) decrypt_data(blowfish_key.data(), plain.data(), body, body_length);

    if (plain.empty() || plain[0] != ef::kBodyVersion) return Fail(error, "Version header mismatch.");
    if (plain.size() < ef::kBodyHeaderLength) return Fail(error, "Decompression failed.");

    // Refused before anything is reserved: the signature cannot be checked
    // until the payload exists, and anyone can make a body.
    const uint32_t declared = vekm::bige2uint32(plain.data() + 1);
    if (declared > ef::kMaxPayloadLength) return Fail(error, "Decompression failed.");

    std::vector<uint8_t> room;
    try {
        // At least the body's length, so that a declared length below the
        // real one still leaves room for a small payload.
        room.resize(std::max<size_t>(std::max<uint32_t>(declared, body_length), 1));
    } catch (const std::bad_alloc&) {
        return Fail(error, "Memory Allocation failed.");
    }
    uLongf produced = static_cast<uLongf>(room.size());
    uLong consumed = static_cast<uLong>(plain.size() - ef::kBodyHeaderLength);
    const uLong available = consumed;
    // Bytes after the end of the zlib stream are refused too: the body is
    // exactly one stream.
    if (uncompress2(room.data(), &produced, plain.data() + ef::kBodyHeaderLength, &consumed) != Z_OK ||
        consumed != available) {
        return Fail(error, "Decompression failed.");
    }

    vek_buf result;
    result.copy(room.data(), static_cast<uint32_t>(produced));
    if (!VerifySignature(rsa.get(), signature, signature_length, result)) {
        return Fail(error, "Signature verification failed.");
    }
    payload = std::move(result);
    error.clear();
    return true;
}

// --- the worker's download of an envelope ---

namespace {

// The highest serial verified so far, beside the cached envelope: a decimal
// number, written whole or not at all.
const wchar_t kSerialSuffix[] = L".serial";
constexpr size_t kMaxSerialFileBytes = 64;

int64_t ReadHighestSerial(const std::wstring& path) {
    std::shared_ptr<IBlockingStream> stream = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    std::string text;
    if (!stream || !StreamHelpers::StreamToStringLimited(stream.get(), kMaxSerialFileBytes, text)) return 0;
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<int64_t>(numstr::ToUint64(text));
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

std::string RefusedSerial(int64_t serial, int64_t highest) {
    return "Refused the update control file from the server: its serial number " + std::to_string(serial) +
           " is lower than " + std::to_string(highest) +
           ", that of a control file verified before. The server may be serving an old file; the cached "
           "control file stays in use.";
}

// Days since 1970-01-01 as a calendar date (proleptic Gregorian), after
// Howard Hinnant's civil_from_days.
std::string DateOf(int64_t unixSeconds) {
    const int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return text;
}

int64_t UnixNow() {
    // Ticks of 100 ns since 1601-01-01, 11644473600 seconds before 1970.
    return static_cast<int64_t>(vek_utc_filetime() / 10000000u) - 11644473600LL;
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

vek_buf Worker::OpenEnvelope(const std::wstring& path, const std::string& name) {
    if (unzipFactory_) return DecryptMembers(*unzipFactory_->CreateUnzipInstance(path), name);
    // A worker made without an unzip factory reads through the runtime
    // library's zip reader directly.
    return DecryptMembers(*VekUnzipFactory::CreateInstance(path), name);
}

std::string Worker::DownloadAndDecrypt(const std::string& url) {
    const std::string name = vekm::get_file_from_path(url);
    const std::string envelopeUrl = url + ef::kEnvelopeSuffix;
    if (!fileUtil_) throw std::runtime_error("Could not create Korvid cache folder");
    const std::wstring cacheDir = fileUtil_->GetCacheDir();
    const std::wstring cachedPath = vekm::join_path(cacheDir, vekm::str_conv(vekm::get_file_from_path(envelopeUrl)));
    const std::wstring transferPath = cacheDir + L"/temp.pk3";

    // Without a usable key nothing can verify, and falling back to another
    // key would defeat the point of naming one: stop here, naming the file.
    {
        std::string keyError;
        PkeyPtr key(make_pub_key(keyError));
        if (!key) throw std::runtime_error(keyError);
    }

    // Validators are sent only when there is a cached envelope to fall back
    // to: a 304 answer is useless without one.
    const bool haveCached = fileUtil_->FileExists(cachedPath);
    std::string sentLastModified;
    std::string sentETag;
    if (haveCached && config_) {
        sentLastModified = config_->GetCtrlHttpLastModified();
        sentETag = config_->GetCtrlHttpETag();
    }
    std::string lastModified = sentLastModified;
    std::string etag = sentETag;

    std::wstring source = cachedPath;
    bool fresh = false;
    bool notModified = false;
    std::shared_ptr<IBlockingStream> transfer;
    try {
        transfer = fileUtil_->Create(transferPath);
    } catch (const std::exception&) {
        LogError("Unable to create file: " + vekm::ToUTF8Ex(transferPath));
    }
    if (transfer) {
        try {
            // Bounded by the largest envelope that could verify, so that a
            // hostile server's endless answer is refused at once and start-up
            // goes on with the cached envelope.
            DownloadFileToStream(transfer.get(), envelopeUrl, lastModified, etag, &quit_, kDownloadStallLimitMs,
                                 ef::kMaxEnvelopeBytes);
            // The download returns normally on 200 and on 304; a 304 writes
            // nothing and leaves the validators as they were sent.
            notModified = haveCached && (!sentLastModified.empty() || !sentETag.empty()) &&
                          transfer->GetLength() == 0 && lastModified == sentLastModified && etag == sentETag;
            fresh = !notModified;
            if (fresh) source = transferPath;
        } catch (const std::exception& e) {
            LogError(e.what());
        }
        transfer.reset();  // closed before it is opened as an archive or moved
    }
    // A transfer file that is not about to be opened (a 304 answer, which
    // writes nothing, or a failure) is of no use to anyone: the cache keeps
    // only what a later run needs.
    if (!fresh) RemoveTransferFile(transferPath);

    vek_buf payload;
    try {
        payload = OpenEnvelope(source, name);
    } catch (const std::exception&) {
        // Without a cached copy the reader's "Opening zip file failed" would
        // only repeat the download's failure, logged above.
        if (!fresh && !haveCached) throw std::runtime_error(kNothingCached);
        if (!fresh) throw;
        // The precise reason is not logged: a fresh envelope either verifies
        // or is treated as damaged in transit.
        LogError("Downloaded file was corrupt");
        fresh = false;
        RemoveTransferFile(transferPath);
        payload = OpenEnvelope(cachedPath, name);
    }

    // Rollback: a server (or someone between it and the program) may serve
    // an old envelope, properly signed, naming builds with known faults.
    // Once a serial has been verified, nothing lower is taken, including a
    // file from before serials existed; the cached envelope, which carried
    // the highest, stays in use.
    const std::wstring serialPath = cachedPath + kSerialSuffix;
    const int64_t highest = ReadHighestSerial(serialPath);
    int64_t serial = SerialOf(payload);
    if (fresh && serial < highest) {
        LogError(RefusedSerial(serial, highest));
        fresh = false;
        RemoveTransferFile(transferPath);
        payload = OpenEnvelope(cachedPath, name);
        serial = SerialOf(payload);
    }
    if (serial < highest) {
        throw std::runtime_error("The cached update control file is older than one verified before (serial " +
                                 std::to_string(serial) + ", lower than " + std::to_string(highest) + ")");
    }

    // The validators and the serial describe the cached envelope, so they
    // are kept only once it is in place.
    if (fresh) {
        if (KeepVerifiedEnvelope(transferPath, cachedPath)) {
            if (config_) {
                config_->SetCtrlHttpLastModified(lastModified);
                config_->SetCtrlHttpETag(etag);
            }
            if (serial > highest && FileReplacer::Replace(serialPath, serialPath + L".tmp", std::to_string(serial)) !=
                                        FileReplacer::Result::Done) {
                LogError("Unable to record the update control file's serial number");
            }
        } else {
            RemoveTransferFile(transferPath);
        }
    }
    return std::string(reinterpret_cast<const char*>(payload.data_const()), payload.size());
}

void Worker::RemoveTransferFile(const std::wstring& transferPath) {
    try {
        if (fileUtil_->FileExists(transferPath)) fileUtil_->Delete(transferPath);
    } catch (const std::exception& e) {
        LogError(e.what());
    }
}

// Rename replaces the cached envelope in one step where the platform allows
// it, so there is never a moment without one; elsewhere the old one goes
// first. A failure costs only the fallback of a later run.
bool Worker::KeepVerifiedEnvelope(const std::wstring& transferPath, const std::wstring& cachedPath) {
    try {
        try {
            VekFileIO::Move(cachedPath, transferPath);
        } catch (const std::exception&) {
            if (fileUtil_->FileExists(cachedPath)) fileUtil_->Delete(cachedPath);
            VekFileIO::Move(cachedPath, transferPath);
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("Unable to keep the verified update control file: ") + e.what());
        return false;
    }
}

void Worker::ControlFileStep() {
    try {
        const std::string payload = DownloadAndDecrypt(ServerAddress::UpdateServer().Url("/updates/control.json"));
        std::shared_ptr<ICtrlFile> ctrlFile = CtrlFile::CreateInstance(payload);
        // A stale file is still the newest the program has: it is used, and
        // the user is told that the server seems stuck on an old one.
        const CtrlFileStamp stamp = CtrlFile::ReadStamp(payload);
        if (stamp.expires != 0 && UnixNow() >= stamp.expires) {
            LogError("The update control file expired on " + DateOf(stamp.expires) +
                     " (UTC): the update server may be serving an old file, so newer updates may be missing. "
                     "It is used all the same.");
        }
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        ctrlFile_ = std::move(ctrlFile);
    } catch (const std::exception& e) {
        if (std::string(e.what()) != kNothingCached) LogError(e.what());
    }
}
