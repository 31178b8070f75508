#pragma once
// A non-blocking stream whose Read, Write and GetLastMsg are the caller's
// functions, called with the same arguments; IsReadByteWaiting is always
// true. Threading and errors are those of the functions given.
#include <cstdint>
#include <functional>
#include <memory>

#include "vek/streams/INonblockingStream.h"
#include "vek/base/VekDeleter.h"

class NonblockingStreamCallbacks : public INonblockingStream, public VekDeleter {
public:
    using ReadFunction = std::function<uint32_t(void* destination, uint32_t length, uint32_t timeout_ms)>;
    using WriteFunction = std::function<uint32_t(const void* source, uint32_t length, uint32_t timeout_ms)>;
    using MsgFunction = std::function<StreamMsg()>;

    // Never returns an empty pointer. All three functions must be set.
    static std::shared_ptr<INonblockingStream> GetInstance(ReadFunction read, WriteFunction write,
                                                           MsgFunction last_msg);

    uint32_t Read(void* destination, uint32_t length, uint32_t timeout_ms) override;
    bool IsReadByteWaiting() override;
    uint32_t Write(const void* source, uint32_t length, uint32_t timeout_ms) override;
    StreamMsg GetLastMsg() override;
    void DeleteInstance() override;

private:
    NonblockingStreamCallbacks(ReadFunction read, WriteFunction write, MsgFunction last_msg);
    ~NonblockingStreamCallbacks() override = default;

    ReadFunction read_;
    WriteFunction write_;
    MsgFunction last_msg_;
};
