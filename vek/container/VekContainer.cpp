#include "vek/container/VekContainer.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "vek/text/vekm_bytes.h"

namespace {
constexpr uint32_t kMaxVerifyBlock = 4194304;  // 4 MiB
constexpr uint32_t kCloseBlock = 1048576;      // 1 MiB
// Index entries are read this many at a time.
constexpr uint32_t kIndexChunkEntries = 8192;
}  // namespace

std::shared_ptr<IVekContainer> VekContainer::GetInstance(IBlockingStream* stream, bool skipDigests) {
    if (!stream || !stream->CanSeek()) return nullptr;
    return std::shared_ptr<IVekContainer>(new VekContainer(stream, skipDigests), VekDeleter::deleter());
}

VekContainer::VekContainer(IBlockingStream* stream, bool skipDigests) : stream_(stream), skipDigests_(skipDigests) {}

VekContainer::~VekContainer() { Close(nullptr, 0); }

void VekContainer::DeleteInstance() { delete this; }

// --- stream helpers ---

bool VekContainer::WriteExact(const void* source, uint32_t length) { return stream_->Write(source, length) == length; }

bool VekContainer::WriteU32(uint32_t value) {
    uint8_t bytes[4];
    vekm::write_lile32(bytes, value);
    return WriteExact(bytes, sizeof bytes);
}

bool VekContainer::WriteU64(uint64_t value) {
    uint8_t bytes[8];
    vekm::write_lile64(bytes, value);
    return WriteExact(bytes, sizeof bytes);
}

// Some streams report a failed position by throwing; the container reports
// by its results only.
bool VekContainer::Tell(uint64_t& position) {
    try {
        position = stream_->GetPosition();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- reading ---

// The header and a blob header are each fetched with one read; what arrived
// is then checked field by field, in file order.
bool VekContainer::ReadHeader() {
    if (writing_) return false;
    if (headerRead_) return true;
    if (!stream_->Seek(0, VEK_SEEK_START)) return false;
    uint8_t header[kHeaderSize];
    const uint32_t got = stream_->Read(header, sizeof header);
    if (got < 4 || vekm::read_lile32(header) != CONTAINER_VERSION) return false;
    if (got != sizeof header) return false;

    const uint64_t blobCount = vekm::read_lile64(header + 20);
    const uint64_t indexOffset = vekm::read_lile64(header + 28);
    if (!IndexFitsFile(blobCount, indexOffset)) return false;
    magic_ = CONTAINER_VERSION;
    std::memcpy(fileDigest_, header + 4, sizeof fileDigest_);
    blobCount_ = blobCount;
    indexOffset_ = indexOffset;
    blobOffsets_.clear();
    if (stream_->Seek(static_cast<int64_t>(indexOffset_), VEK_SEEK_START)) ReadIndex();
    ComputeLargestBlob();
    if (!stream_->Seek(static_cast<int64_t>(kHeaderSize), VEK_SEEK_START)) return false;
    headerRead_ = true;
    return true;
}

// The index ends the file, so it holds no more entries than fit between its
// offset and the end; and every blob it lists has its 32-byte header between
// the file header and the index. A larger count is a damaged header (or a
// hostile one: a count of 2^60 with the index at offset 36 would read the
// whole image as index), refused before anything is read or allocated. The
// cap keeps the index's memory bounded even for a file built to satisfy
// both rules.
bool VekContainer::IndexFitsFile(uint64_t blobCount, uint64_t indexOffset) {
    if (blobCount == 0) return true;
    if (blobCount > kMaxBlobCount || indexOffset < kHeaderSize) return false;
    uint64_t length = 0;
    try {
        length = stream_->GetLength();
    } catch (const std::exception&) {
        return false;
    }
    if (indexOffset > length) return false;
    return blobCount <= (length - indexOffset) / 8 && blobCount <= (indexOffset - kHeaderSize) / kBlobHeaderSize;
}

// The count fits the file (IndexFitsFile), so a short read here is a read
// error; the entries then stop there rather than being made up.
void VekContainer::ReadIndex() {
    blobOffsets_.reserve(static_cast<size_t>(blobCount_));
    std::vector<uint8_t> chunk;
    uint64_t remaining = blobCount_;
    while (remaining > 0) {
        const uint32_t entries = static_cast<uint32_t>(std::min<uint64_t>(remaining, kIndexChunkEntries));
        chunk.resize(size_t(entries) * 8);
        const uint32_t got = stream_->Read(chunk.data(), entries * 8);
        const uint32_t whole = std::min(got, entries * 8) / 8;
        for (uint32_t i = 0; i < whole; ++i) blobOffsets_.push_back(vekm::read_lile64(&chunk[size_t(i) * 8]));
        if (whole < entries) return;
        remaining -= entries;
    }
}

void VekContainer::ComputeLargestBlob() {
    largestBlob_ = 0;
    for (size_t i = 0; i < blobOffsets_.size(); ++i) {
        const uint64_t end = i + 1 < blobOffsets_.size() ? blobOffsets_[i + 1] : indexOffset_;
        largestBlob_ = std::max(largestBlob_, end - blobOffsets_[i] - kBlobHeaderSize);
    }
}

bool VekContainer::StartReadBlob(uint32_t& blobId) {
    if (!headerRead_ || inReadBlob_ || nextBlob_ >= blobCount_) return false;
    uint64_t start = 0;
    if (!Tell(start)) return false;
    uint8_t header[kBlobHeaderSize];
    const uint32_t got = stream_->Read(header, sizeof header);
    if (got < 28) return false;
    const uint32_t reserved = vekm::read_lile32(header + 24);
    blobId = reserved;
    if (reserved != 0 || got != sizeof header) return false;
    blobId = vekm::read_lile32(header + 28);
    blobStart_ = start;
    blobLength_ = vekm::read_lile64(header);
    std::memcpy(blobDigest_, header + 8, sizeof blobDigest_);
    if (!skipDigests_) blobDigestContext_.Restart();
    readCount_ = 0;
    inReadBlob_ = true;
    return true;
}

uint64_t VekContainer::GetCurBlobSizebytes() { return blobLength_; }

uint32_t VekContainer::ReadFromBlob(void* destination, uint32_t length) {
    if (!inReadBlob_) return 0;
    const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(length, blobLength_ - readCount_));
    if (wanted == 0) return 0;
    const uint32_t got = std::min(stream_->Read(destination, wanted), wanted);
    readCount_ += got;
    if (!skipDigests_) blobDigestContext_.Update(destination, got);
    return got;
}

bool VekContainer::EndReadBlob() {
    if (!inReadBlob_ || readCount_ != blobLength_) return false;
    inReadBlob_ = false;
    ++nextBlob_;
    if (skipDigests_) return true;
    uint8_t digest[VekMd5::kDigestSize];
    return blobDigestContext_.Finish(digest) && std::memcmp(digest, blobDigest_, sizeof digest) == 0;
}

bool VekContainer::JumpToBlob(uint64_t index) {
    if (!headerRead_ || inReadBlob_ || index >= blobCount_ || index >= blobOffsets_.size()) return false;
    if (!stream_->Seek(static_cast<int64_t>(blobOffsets_[index]), VEK_SEEK_START)) return false;
    nextBlob_ = index;
    return true;
}

uint64_t VekContainer::GetBlobIdx() { return nextBlob_; }

uint64_t VekContainer::GetBlobCount() { return blobCount_; }

uint64_t VekContainer::GetMaxBlobSizeBytes() { return largestBlob_; }

bool VekContainer::DigestFrom20(const VekContainerProgress& progress, uint32_t blockSize,
                                uint8_t digest[VekMd5::kDigestSize]) {
    if (!stream_->Seek(0, VEK_SEEK_END)) return false;
    uint64_t end = 0;
    if (!Tell(end)) return false;
    const uint64_t total = end > kDigestedFrom ? end - kDigestedFrom : 0;
    if (!stream_->Seek(static_cast<int64_t>(kDigestedFrom), VEK_SEEK_START)) return false;

    std::vector<uint8_t> block(blockSize);
    fileDigestContext_.Restart();
    uint64_t done = 0;
    for (;;) {
        const uint32_t got = std::min(stream_->Read(block.data(), blockSize), blockSize);
        fileDigestContext_.Update(block.data(), got);
        done += got;
        if (progress && !progress(done, total)) return false;
        if (got < blockSize) break;
    }
    // A stream that cannot read back (opened for writing only) or a read
    // that fails midway would yield the digest of only part of the file;
    // Close must not write that as the file digest and report success.
    if (done != total) return false;
    return fileDigestContext_.Finish(digest);
}

bool VekContainer::VerifyContainer(const VekContainerProgress& progress, uint32_t blockSize) {
    if (!headerRead_ || nextBlob_ != 0 || inReadBlob_) return false;
    const uint32_t block = blockSize >= 1 && blockSize <= kMaxVerifyBlock ? blockSize : kMaxVerifyBlock;
    uint8_t digest[VekMd5::kDigestSize];
    if (!DigestFrom20(progress, block, digest)) return false;
    return std::memcmp(digest, fileDigest_, sizeof digest) == 0;
}

// --- writing ---

bool VekContainer::WriteHeader() {
    if (writing_ || headerRead_) return false;
    if (!stream_->Seek(0, VEK_SEEK_START)) return false;
    const uint8_t placeholder[VekMd5::kDigestSize] = {};
    if (!WriteU32(CONTAINER_VERSION) || !WriteExact(placeholder, sizeof placeholder) || !WriteU64(0) || !WriteU64(0)) {
        return false;
    }
    magic_ = CONTAINER_VERSION;
    writing_ = true;
    needsClosing_ = true;
    return true;
}

bool VekContainer::StartWriteBlob(uint32_t blobId) {
    if (!writing_ || inWriteBlob_) return false;
    uint64_t start = 0;
    if (!Tell(start)) return false;
    const uint8_t placeholder[VekMd5::kDigestSize] = {};
    if (!WriteU64(0) || !WriteExact(placeholder, sizeof placeholder) || !WriteU32(0) || !WriteU32(blobId)) {
        return false;
    }
    blobStart_ = start;
    writtenCount_ = 0;
    blobDigestContext_.Restart();
    writeDigestReady_ = false;
    inWriteBlob_ = true;
    return true;
}

uint32_t VekContainer::WriteToBlob(const void* source, uint32_t length) {
    if (!inWriteBlob_ || length == 0) return 0;
    const uint32_t put = std::min(stream_->Write(source, length), length);
    writtenCount_ += put;
    blobDigestContext_.Update(source, put);
    return put;
}

bool VekContainer::EndWriteBlob() {
    if (!inWriteBlob_) return false;
    if (!writeDigestReady_) {
        if (!blobDigestContext_.Finish(writeDigest_)) return false;
        writeDigestReady_ = true;
    }
    if (!stream_->Seek(static_cast<int64_t>(blobStart_), VEK_SEEK_START)) return false;
    if (!WriteU64(writtenCount_) || !WriteExact(writeDigest_, sizeof writeDigest_)) return false;
    if (!stream_->Seek(static_cast<int64_t>(writtenCount_ + 8), VEK_SEEK_CURRENT)) return false;
    blobOffsets_.push_back(blobStart_);
    ++blobCount_;
    ++nextBlob_;
    inWriteBlob_ = false;
    return true;
}

bool VekContainer::Close(const VekContainerProgress& /*progress*/, uint32_t /*blockSize*/) {
    if (inWriteBlob_) EndWriteBlob();
    if (!writing_ || !needsClosing_) return true;
    // The index goes where the last blob ended; a retried Close writes it
    // there again instead of wherever an earlier attempt left the stream.
    if (indexOffset_ == kUnknownOffset) {
        uint64_t indexOffset = 0;
        if (!Tell(indexOffset)) return false;
        indexOffset_ = indexOffset;
    }
    if (!stream_->Seek(static_cast<int64_t>(indexOffset_), VEK_SEEK_START)) return false;
    for (uint64_t offset : blobOffsets_) {
        if (!WriteU64(offset)) return false;
    }
    if (!stream_->Seek(static_cast<int64_t>(kDigestedFrom), VEK_SEEK_START)) return false;
    if (!WriteU64(blobCount_) || !WriteU64(indexOffset_)) return false;
    if (!DigestFrom20(nullptr, kCloseBlock, fileDigest_)) return false;
    if (!stream_->Seek(4, VEK_SEEK_START)) return false;
    if (!WriteExact(fileDigest_, sizeof fileDigest_)) return false;
    needsClosing_ = false;
    return true;
}
