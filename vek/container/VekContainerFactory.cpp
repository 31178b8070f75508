/*
 * Forwards to VekContainer::GetInstance; its empty pointer for a refused stream reaches the
 * caller.
 */
#include "vek/container/VekContainerFactory.h"

#include "vek/container/VekContainer.h"

std::shared_ptr<IVekContainer> VekContainerFactory::CreateInstance(IBlockingStream* stream, bool skipDigests) {
    return VekContainer::GetInstance(stream, skipDigests);
}
