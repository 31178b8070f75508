/*
 * Streams bytes through one OpenSSL SHA-512 context; a failed step clears usable_ and shows only
 * when Finish answers false.
 */
#include "vek/crypto/VekSha512.h"

#include <openssl/evp.h>

VekSha512::VekSha512() : context_(EVP_MD_CTX_new()) { Restart(); }

VekSha512::~VekSha512() { EVP_MD_CTX_free(context_); }

void VekSha512::Restart() { usable_ = context_ && EVP_DigestInit_ex(context_, EVP_sha512(), nullptr) == 1; }

void VekSha512::Update(const void* bytes, size_t length) {
    // Length 0 returns before the pointer is used, so null with 0 bytes leaves the digest as it
    // was.
    if (!usable_ || length == 0) return;
    usable_ = EVP_DigestUpdate(context_, bytes, length) == 1;
}

bool VekSha512::Finish(uint8_t digest[kDigestSize]) {
    if (!usable_) return false;
    usable_ = false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context_, digest, &length) == 1 && length == kDigestSize;
}

std::string VekSha512::Compute(const void* bytes, size_t length) {
    VekSha512 sha;
    sha.Update(bytes, length);
    uint8_t digest[kDigestSize];
    // A good digest is 64 bytes long, so an empty string can only mean failure.
    if (!sha.Finish(digest)) return std::string();
    return std::string(reinterpret_cast<const char*>(digest), kDigestSize);
}
