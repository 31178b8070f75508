/*
 * Drives the container writer in its required order, header, then start, write and end for each
 * blob, then Close, and gives up at the first failing call.
 */
#include "support/ContainerFixture.h"

#include "vek/streams/IBlockingStream.h"
#include "vek/container/VekContainerFactory.h"

namespace korvid_test {

bool WriteContainerBlobs(IBlockingStream* stream, const std::vector<ContainerBlob>& blobs) {
    auto container = VekContainerFactory::CreateInstance(stream, false);
    if (!container || !container->WriteHeader()) return false;
    for (const ContainerBlob& blob : blobs) {
        const uint32_t size = static_cast<uint32_t>(blob.payload.size());
        // A short write counts as failure, even if some bytes were taken.
        if (!container->StartWriteBlob(blob.id) || container->WriteToBlob(blob.payload.data(), size) != size ||
            !container->EndWriteBlob()) {
            return false;
        }
    }
    return container->Close(nullptr, 0);
}

}  // namespace korvid_test
