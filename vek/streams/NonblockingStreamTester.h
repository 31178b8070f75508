#pragma once
// A non-blocking stream that serves fixed bytes, for feeding code that
// expects a network stream. The bytes are not copied: the caller keeps them
// alive as long as the stream. Reads ignore the time-out; writes take
// nothing. GetLastMsg is 0 while bytes remain and 3 once all are consumed.
#include <cstdint>
#include <memory>

#include "vek/streams/INonblockingStream.h"
#include "vek/base/VekDeleter.h"

class NonblockingStreamTester : public INonblockingStream, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<INonblockingStream> GetInstance(const void* data, uint32_t length);

    uint32_t Read(void* destination, uint32_t length, uint32_t timeout_ms) override;
    bool IsReadByteWaiting() override;
    uint32_t Write(const void* source, uint32_t length, uint32_t timeout_ms) override;
    StreamMsg GetLastMsg() override;
    void DeleteInstance() override;

private:
    NonblockingStreamTester(const void* data, uint32_t length);
    ~NonblockingStreamTester() override = default;

    const uint8_t* data_;
    uint32_t length_;
    uint32_t position_ = 0;
};
