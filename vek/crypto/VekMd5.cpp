/*
 * Feeds bytes into one OpenSSL digest context and folds a failure at any step into usable_, which
 * callers see only as a false Finish.
 */
#include "vek/crypto/VekMd5.h"

#include <openssl/evp.h>

VekMd5::VekMd5() : context_(EVP_MD_CTX_new()) { Restart(); }

VekMd5::~VekMd5() { EVP_MD_CTX_free(context_); }

void VekMd5::Restart() { usable_ = context_ && EVP_DigestInit_ex(context_, EVP_md5(), nullptr) == 1; }

void VekMd5::Update(const void* bytes, size_t length) {
    if (!usable_ || length == 0) return;
    usable_ = EVP_DigestUpdate(context_, bytes, length) == 1;
}

bool VekMd5::Finish(uint8_t digest[kDigestSize]) {
    if (!usable_) return false;
    // Cleared before finalising, so a second Finish fails and Update does nothing until Restart.
    usable_ = false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context_, digest, &length) == 1 && length == kDigestSize;
}
