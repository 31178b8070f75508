#pragma once
// A container file: a fixed header, numbered blobs each carrying its own
// length, MD5 and blob ID, and an index of blob offsets at the end. One
// container is either read or written, never both.
//
// Threading: a container and its stream belong to one thread at a time.
// Errors: nothing throws (apart from std::bad_alloc); every operation reports
// failure by its result (false or 0) and a refused call changes nothing.
#include <cstdint>
#include <functional>

// Progress of a whole-file digest: (bytes digested so far, total bytes).
// Answering false stops the work. An empty function is allowed.
using VekContainerProgress = std::function<bool(uint64_t done, uint64_t total)>;

class IVekContainer {
public:
    // Positions the stream on the blob with this index (between blobs only).
    virtual bool JumpToBlob(uint64_t index) = 0;
    // Reads and checks the header and the index; true at once if already read.
    // A blob count that cannot fit the file (more index entries than lie
    // between the index offset and the end, or more blobs than fit before
    // the index) fails before anything is read.
    virtual bool ReadHeader() = 0;
    // Opens the blob at the stream's position; blobId receives its ID (or the
    // non-zero reserved field that made the blob unreadable).
    virtual bool StartReadBlob(uint32_t& blobId) = 0;
    // Payload length of the open (or last opened) read blob.
    virtual uint64_t GetCurBlobSizebytes() = 0;
    // At most what remains of the payload; 0 when no blob is open.
    virtual uint32_t ReadFromBlob(void* destination, uint32_t length) = 0;
    // Closes a blob read to its last byte; true when its digest matched. A
    // blob not read to its end stays open and the call fails.
    virtual bool EndReadBlob() = 0;

    // Starts a new container at offset 0 of the stream.
    virtual bool WriteHeader() = 0;
    virtual bool StartWriteBlob(uint32_t blobId) = 0;
    // Bytes written; 0 when no blob is open.
    virtual uint32_t WriteToBlob(const void* source, uint32_t length) = 0;
    virtual bool EndWriteBlob() = 0;
    // Finalises a written container (index, counts, file digest). The
    // progress function and block size are accepted for symmetry with
    // VerifyContainer; the digest always runs in 1 MiB blocks.
    virtual bool Close(const VekContainerProgress& progress, uint32_t blockSize) = 0;

    // Index of the blob the next StartReadBlob reads (blobs ended, when writing).
    virtual uint64_t GetBlobIdx() = 0;
    virtual uint64_t GetBlobCount() = 0;
    // Largest payload length, from the index.
    virtual uint64_t GetMaxBlobSizeBytes() = 0;
    // Checks the file digest, before any blob was opened. Block sizes from 1
    // to 4 MiB are used as given, anything else means 4 MiB. Leaves the
    // stream at the end: JumpToBlob(0) before reading blobs afterwards.
    virtual bool VerifyContainer(const VekContainerProgress& progress, uint32_t blockSize) = 0;

    virtual ~IVekContainer() = default;
};
