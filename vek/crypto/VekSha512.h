#pragma once
// Incremental SHA-512 (FIPS 180-4) over the crypto library, for the digests
// that decide whether a downloaded update may be trusted.
//
// Threading: one thread at a time per object. Errors: nothing throws; a
// digest the crypto library cannot provide makes Finish answer false.
#include <cstddef>
#include <cstdint>
#include <string>

class VekSha512 {
public:
    static constexpr size_t kDigestSize = 64;

    // Ready for the first Update.
    VekSha512();
    ~VekSha512();
    VekSha512(const VekSha512&) = delete;
    VekSha512& operator=(const VekSha512&) = delete;

    // Forgets everything fed so far.
    void Restart();
    void Update(const void* bytes, size_t length);
    // Writes the 64-byte digest of everything fed since the last Restart;
    // afterwards the object must be restarted before it is fed again.
    bool Finish(uint8_t digest[kDigestSize]);

    // One-shot form: the 64 digest bytes, or "" when the crypto library
    // cannot provide SHA-512.
    static std::string Compute(const void* bytes, size_t length);

private:
    struct evp_md_ctx_st* context_;
    bool usable_ = false;
};
