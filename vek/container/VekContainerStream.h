#pragma once
// A write-only stream view of the blob being written to a container, so that
// code which writes to any IBlockingStream can fill a blob. Write forwards to
// IVekContainer::WriteToBlob; Read and every query answer 0 or false, apart
// from CanWrite. One thread at a time, with its container. Nothing throws.
#include <memory>

#include "vek/streams/IBlockingStream.h"
#include "vek/container/IVekContainer.h"
#include "vek/base/VekDeleter.h"

class VekContainerStream : public IBlockingStream, public VekDeleter {
public:
    // Never returns an empty pointer. The container is not owned and must
    // outlive the stream.
    static std::shared_ptr<IBlockingStream> CreateInstance(IVekContainer* container);

    uint32_t Read(void* destination, uint32_t length) override;
    uint32_t Write(const void* source, uint32_t length) override;
    bool Seek(int64_t offset, seek_type origin) override;
    uint64_t GetLength() override;
    uint64_t GetPosition() override;
    bool CanRead() override;
    bool CanWrite() override;
    bool CanSeek() override;
    virtual ~VekContainerStream() = default;
    void DeleteInstance() override;

private:
    explicit VekContainerStream(IVekContainer* container) : container_(container) {}

    IVekContainer* container_;
};
