#pragma once
#include <memory>

#include "vek/streams/IBlockingStream.h"
#include "vek/container/IVekContainer.h"

class VekContainerFactory {
public:
    // Answers an empty pointer when the stream cannot seek. Nothing is read
    // or written yet. The stream is not owned and must outlive the container.
    // With skipDigests, blob digests are neither computed nor checked while
    // reading.
    static std::shared_ptr<IVekContainer> CreateInstance(IBlockingStream* stream, bool skipDigests);
};
