/*
 * Adapts a container's open blob to the stream interface, forwarding writes and refusing the rest.
 */
#include "vek/container/VekContainerStream.h"

std::shared_ptr<IBlockingStream> VekContainerStream::CreateInstance(IVekContainer* container) {
    return std::shared_ptr<IBlockingStream>(new VekContainerStream(container), VekDeleter::deleter());
}

void VekContainerStream::DeleteInstance() { delete this; }

uint32_t VekContainerStream::Read(void*, uint32_t) { return 0; }

uint32_t VekContainerStream::Write(const void* source, uint32_t length) {
    // Writes count only between StartWriteBlob and EndWriteBlob; outside them, or with a null
    // container, the result is 0.
    return container_ ? container_->WriteToBlob(source, length) : 0;
}

bool VekContainerStream::Seek(int64_t, seek_type) { return false; }

uint64_t VekContainerStream::GetLength() { return 0; }

uint64_t VekContainerStream::GetPosition() { return 0; }

bool VekContainerStream::CanRead() { return false; }

bool VekContainerStream::CanWrite() { return true; }

// Because of this answer VekContainer::GetInstance refuses the stream, so a container cannot be
// written straight into another's blob.
bool VekContainerStream::CanSeek() { return false; }
