#pragma once
// IVekContainer over any seekable blocking stream. Layout: "1CON" magic, the
// MD5 of everything from offset 20 to the end, blob count and index offset
// (64-bit), the blobs from offset 36 (length 64-bit, payload MD5, reserved 0,
// blob ID 32-bit, payload), then one 64-bit offset per blob. All integers are
// little-endian.
//
// Threading: one thread at a time, together with its stream. Errors: nothing
// throws apart from std::bad_alloc; see IVekContainer.h. Destroying a written
// container finalises it first (Close).
#include <cstdint>
#include <memory>
#include <vector>

#include "vek/streams/IBlockingStream.h"
#include "vek/container/IVekContainer.h"
#include "vek/base/VekDeleter.h"
#include "vek/crypto/VekMd5.h"

class VekContainer : public IVekContainer, public VekDeleter {
public:
    static constexpr uint32_t CONTAINER_VERSION = 0x4E4F4331;  // "1CON"
    static constexpr uint64_t kHeaderSize = 36;
    static constexpr uint64_t kBlobHeaderSize = 32;
    // Most blobs a container may list, an index of 128 MiB: far more than a
    // disc image holds, and a bound on what a damaged header can cost.
    static constexpr uint64_t kMaxBlobCount = uint64_t(1) << 24;
    static constexpr uint64_t kDigestedFrom = 20;

    // Answers an empty pointer when the stream is null or cannot seek.
    static std::shared_ptr<IVekContainer> GetInstance(IBlockingStream* stream, bool skipDigests);

    bool JumpToBlob(uint64_t index) override;
    bool ReadHeader() override;
    bool StartReadBlob(uint32_t& blobId) override;
    uint64_t GetCurBlobSizebytes() override;
    uint32_t ReadFromBlob(void* destination, uint32_t length) override;
    bool EndReadBlob() override;
    bool WriteHeader() override;
    bool StartWriteBlob(uint32_t blobId) override;
    uint32_t WriteToBlob(const void* source, uint32_t length) override;
    bool EndWriteBlob() override;
    bool Close(const VekContainerProgress& progress, uint32_t blockSize) override;
    uint64_t GetBlobIdx() override;
    uint64_t GetBlobCount() override;
    uint64_t GetMaxBlobSizeBytes() override;
    bool VerifyContainer(const VekContainerProgress& progress, uint32_t blockSize) override;
    void DeleteInstance() override;

    VekContainer(const VekContainer&) = delete;
    VekContainer& operator=(const VekContainer&) = delete;

private:
    VekContainer(IBlockingStream* stream, bool skipDigests);
    ~VekContainer() override;

    bool WriteExact(const void* source, uint32_t length);
    bool WriteU32(uint32_t value);
    bool WriteU64(uint64_t value);
    bool Tell(uint64_t& position);
    bool IndexFitsFile(uint64_t blobCount, uint64_t indexOffset);
    void ReadIndex();
    void ComputeLargestBlob();
    // MD5 of every byte from offset 20 to the end of the stream, read in
    // blocks of blockSize. False when stopped by the progress function or
    // when the digest cannot be had.
    bool DigestFrom20(const VekContainerProgress& progress, uint32_t blockSize, uint8_t digest[VekMd5::kDigestSize]);

    IBlockingStream* stream_;
    bool headerRead_ = false;
    bool writing_ = false;
    bool needsClosing_ = false;
    bool inWriteBlob_ = false;
    uint64_t writtenCount_ = 0;
    uint64_t blobStart_ = 0;
    uint64_t blobLength_ = 0;
    uint8_t blobDigest_[VekMd5::kDigestSize] = {};
    uint64_t readCount_ = 0;
    bool inReadBlob_ = false;
    uint32_t magic_ = 0;
    uint64_t blobCount_ = 0;
    static constexpr uint64_t kUnknownOffset = ~uint64_t(0);
    uint64_t indexOffset_ = kUnknownOffset;
    uint8_t fileDigest_[VekMd5::kDigestSize] = {};
    VekMd5 blobDigestContext_;
    VekMd5 fileDigestContext_;
    std::vector<uint64_t> blobOffsets_;
    uint64_t nextBlob_ = 0;
    uint64_t largestBlob_ = 0;
    bool skipDigests_;
    // The digest of a write blob, once finished, so that a retried
    // EndWriteBlob writes the same bytes.
    bool writeDigestReady_ = false;
    uint8_t writeDigest_[VekMd5::kDigestSize] = {};
};
