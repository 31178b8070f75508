#pragma once
// Makes memory streams (see VekMemStream). Nothing throws except
// std::bad_alloc.
#include <cstdint>
#include <memory>

#include "vek/streams/IBlockingStream.h"

class VekMemStreamFactory {
public:
    // Never return an empty pointer: an empty stream at position 0.
    static std::shared_ptr<IBlockingStream> CreateInstance();
    static std::shared_ptr<IBlockingStream> GetInstance();
    // A copy of the bytes, positioned at 0; answer an empty pointer if the
    // copy is not written whole.
    static std::shared_ptr<IBlockingStream> CreateInstance(const void* data, uint32_t length);
    static std::shared_ptr<IBlockingStream> GetInstance(const void* data, uint32_t length);
};
