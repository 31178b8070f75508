#pragma once
// Incremental MD5 (RFC 1321) over the crypto library, for digests computed
// while bytes stream past. vekm::compute_md5 is the one-shot form.
//
// Threading: one thread at a time per object. Errors: nothing throws; a
// digest the crypto library cannot provide (a FIPS-only configuration) makes
// Finish answer false.
#include <cstddef>
#include <cstdint>

class VekMd5 {
public:
    static constexpr size_t kDigestSize = 16;

    // Ready for the first Update.
    VekMd5();
    ~VekMd5();
    VekMd5(const VekMd5&) = delete;
    VekMd5& operator=(const VekMd5&) = delete;

    // Forgets everything fed so far.
    void Restart();
    void Update(const void* bytes, size_t length);
    // Writes the 16-byte digest of everything fed since the last Restart;
    // afterwards the object must be restarted before it is fed again.
    bool Finish(uint8_t digest[kDigestSize]);

private:
    struct evp_md_ctx_st* context_;
    bool usable_ = false;
};
