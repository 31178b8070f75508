/*
 * Forwards each call to the matching VekMemStream::CreateInstance overload. GetInstance makes a
 * new stream on every call, just as CreateInstance does, so no two calls hand out the same
 * position or buffer.
 */
#include "vek/streams/VekMemStreamFactory.h"

#include "vek/streams/VekMemStream.h"

std::shared_ptr<IBlockingStream> VekMemStreamFactory::CreateInstance() { return VekMemStream::CreateInstance(); }

std::shared_ptr<IBlockingStream> VekMemStreamFactory::GetInstance() { return VekMemStream::CreateInstance(); }

std::shared_ptr<IBlockingStream> VekMemStreamFactory::CreateInstance(const void* data, uint32_t length) {
    return VekMemStream::CreateInstance(data, length);
}

std::shared_ptr<IBlockingStream> VekMemStreamFactory::GetInstance(const void* data, uint32_t length) {
    return VekMemStream::CreateInstance(data, length);
}
