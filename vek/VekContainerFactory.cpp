/*
 * Passes the stream and the digest flag unchanged to VekContainer::GetInstance.
 */
#include "vek/VekContainerFactory.h"

#include "vek/VekContainer.h"

std::shared_ptr<IVekContainer> VekContainerFactory::CreateInstance(IBlockingStream* stream, bool skipDigests) {
    return VekContainer::GetInstance(stream, skipDigests);
}
