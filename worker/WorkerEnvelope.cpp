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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "korvid_update_key.h"  // generated from KORVID_UPDATE_PUBLIC_KEY
#include "updater/CtrlFile.h"
#include "vek/crypto/OpenSslHandles.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/crypto/VekSha512.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/text/vekm_bytes.h"
#include "worker/ControlFileFetch.h"
#include "worker/EnvelopeDownload.h"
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
    // Parsed once: the PEM decoder costs far more than the RSA operation
    // that each envelope then needs. Initialised once for all threads; each
    // caller gets a reference of its own to free.
    static const PkeyPtr compiled = ParsePublicKeyPem(kCompiledUpdateKeyPem);
    if (!compiled || EVP_PKEY_up_ref(compiled.get()) != 1) {
        error = "Key decryption failed.";
        return nullptr;
    }
    return compiled.get();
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

    // No control file needs a larger body: its buffer is not had.
    if (body_length > ef::kMaxBodyLength) return Fail(error, "Memory allocation failed.");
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

EnvelopeDownload::Services Worker::EnvelopeServices() {
    EnvelopeDownload::Services services;
    services.config = config_;
    services.fileUtil = fileUtil_;
    services.unzipFactory = unzipFactory_;
    services.log = this;
    services.cancel = &quit_;
    return services;
}

std::string Worker::DownloadAndDecrypt(const std::string& url) {
    return EnvelopeDownload(EnvelopeServices(), url).Run();
}

void Worker::StartControlFileFetch() {
    std::string url;
    try {
        url = ServerAddress::UpdateServer().Url("/updates/control.json");
    } catch (const std::exception& e) {
        // The setting does not change while the program runs: no control
        // file this run.
        LogError(e.what());
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        controlFileStepOver_ = true;
        return;
    }
    controlFetch_ = std::make_unique<ControlFileFetch>(EnvelopeServices(), url, timing_.controlFileDeadlineMs);
}

// The control file is fetched once per run; it is published as soon as it
// is there, whatever the drives are doing meanwhile.
void Worker::ControlFileThink() {
    if (!controlFetch_ || !controlFetch_->Think()) return;
    std::shared_ptr<ICtrlFile> ctrlFile = controlFetch_->TakeResult();
    controlFetch_.reset();
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    controlFileStepOver_ = true;
    if (ctrlFile) ctrlFile_ = std::move(ctrlFile);
}
