#include <openssl/evp.h>

#include "vek/text/vekm_bytes.h"

namespace vekm {

std::string compute_md5(const void* bytes, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    // EVP_Digest refuses a null pointer even for zero bytes.
    static const unsigned char kNothing = 0;
    const void* data = length == 0 ? &kNothing : bytes;
    if (EVP_Digest(data, length, digest, &digest_length, EVP_md5(), nullptr) != 1) return std::string();
    return bin2hex(digest, digest_length);
}

}  // namespace vekm
