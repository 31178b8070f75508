#pragma once
// Signed envelopes made in the test, piece by piece, so that each part can
// be made wrong on purpose: the wrapped key's length, the version byte, the
// declared length, bytes after the zlib stream, the DigestInfo that is
// signed. Keys are generated here, once per test program (2048-bit RSA
// generation is slow), and never leave the test.
//
// Blowfish is reached through OpenSSL's deprecated low-level calls, as the
// envelope format requires; a file including this header must define
// OPENSSL_SUPPRESS_DEPRECATED before anything includes an OpenSSL header.
#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "vek/text/vekm_bytes.h"
#include "worker/EnvelopeFormat.h"

namespace korvid_test {

// Two unrelated 2048-bit key pairs for the whole test program.
inline EVP_PKEY* TestKey(int which) {
    static EVP_PKEY* keys[2] = {EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)),
                                EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048))};
    if (!keys[which]) throw std::runtime_error("test key generation failed");
    return keys[which];
}
inline EVP_PKEY* SigningKey() { return TestKey(0); }
inline EVP_PKEY* OtherKey() { return TestKey(1); }

inline std::string PublicPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

inline std::string PrivatePem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

// One RSA block: PKCS #1 v1.5 type 1 padding around data, private key.
inline std::string SignRaw(EVP_PKEY* key, const std::string& data) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    size_t size = static_cast<size_t>(EVP_PKEY_get_size(key));
    std::string block(size, '\0');
    const bool ok = ctx && EVP_PKEY_sign_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
                    EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(&block[0]), &size,
                                  reinterpret_cast<const unsigned char*>(data.data()), data.size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) throw std::runtime_error("test signing failed");
    block.resize(size);
    return block;
}

inline std::string Digest(const EVP_MD* md, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

// DER DigestInfo prefixes, written out here rather than taken from the code
// under test.
inline std::string Sha1NamedDigestInfo(const std::string& payload) {
    return std::string("\x30\x4d\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x40", 15) +
           Digest(EVP_sha512(), payload);
}
inline std::string Sha512NamedDigestInfo(const std::string& payload) {
    return std::string("\x30\x51\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x03\x05\x00\x04\x40", 19) +
           Digest(EVP_sha512(), payload);
}
// What RSA_verify with SHA-1 checks for an ordinary SHA-1 signature.
inline std::string PlainSha1DigestInfo(const std::string& payload) {
    return std::string("\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x14", 15) +
           Digest(EVP_sha1(), payload);
}

struct EnvelopeRecipe {
    std::string payload = "{\"hello\": \"envelope\"}";
    size_t keyLength = 16;          // bytes wrapped in the .key member
    EVP_PKEY* keySigner = nullptr;  // default SigningKey()
    uint8_t version = 1;
    std::optional<uint32_t> declared;       // default: the payload's length
    std::string trailing;                   // bytes after the zlib stream
    std::optional<std::string> digestInfo;  // default: Sha1NamedDigestInfo
    EVP_PKEY* signatureSigner = nullptr;    // default SigningKey()
};

struct EnvelopeMembers {
    std::string key;
    std::string body;
    std::string signature;
};

inline std::string BlowfishCfb64(const std::string& key16, const std::string& data, int direction) {
    BF_KEY schedule;
    BF_set_key(&schedule, 16, reinterpret_cast<const unsigned char*>(key16.data()));
    unsigned char iv[8];
    std::memcpy(iv, envelope_format::kIv, 8);
    int position = 0;
    std::string out(data.size(), '\0');
    BF_cfb64_encrypt(reinterpret_cast<const unsigned char*>(data.data()), reinterpret_cast<unsigned char*>(&out[0]),
                     static_cast<long>(data.size()), &schedule, iv, &position, direction);
    return out;
}

inline EnvelopeMembers MakeEnvelope(const EnvelopeRecipe& recipe) {
    std::string key(recipe.keyLength, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(&key[0]), static_cast<int>(key.size()));
    uLongf room = compressBound(static_cast<uLong>(recipe.payload.size()));
    std::string stream(room, '\0');
    compress(reinterpret_cast<Bytef*>(&stream[0]), &room, reinterpret_cast<const Bytef*>(recipe.payload.data()),
             static_cast<uLong>(recipe.payload.size()));
    stream.resize(room);
    const std::string plain =
        std::string(1, static_cast<char>(recipe.version)) +
        vekm::uint2bige32(recipe.declared.value_or(static_cast<uint32_t>(recipe.payload.size()))) + stream +
        recipe.trailing;
    EnvelopeMembers m;
    m.key = SignRaw(recipe.keySigner ? recipe.keySigner : SigningKey(), key);
    // A key of another length is still used as 16 bytes for the body, so
    // that only the length is wrong.
    m.body = BlowfishCfb64((key + std::string(16, '\0')).substr(0, 16), plain, BF_ENCRYPT);
    m.signature = SignRaw(recipe.signatureSigner ? recipe.signatureSigner : SigningKey(),
                          recipe.digestInfo.value_or(Sha1NamedDigestInfo(recipe.payload)));
    return m;
}

// The members stored (not deflated) under name + ".key", ".bf", ".sig", in
// upper case when asked.
inline void WriteEnvelopeZip(const std::string& path, const std::string& name, const EnvelopeMembers& m,
                             bool upperCase = false) {
    auto member = [&](const char* suffix) {
        std::string n = name + suffix;
        if (upperCase) {
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return n;
    };
    MakeZipPython(
        path, {{member(".key"), m.key, false}, {member(".bf"), m.body, false}, {member(".sig"), m.signature, false}});
}

}  // namespace korvid_test
