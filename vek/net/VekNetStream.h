#pragma once
// INonblockingStream over a TCP socket. Read is one net_receive, Write one
// net_send; each sets the last message from how the transfer ended (0 done,
// 1 error, 2 time-out, 3 closed by the peer). The last message is 1 until
// the first transfer.
// Threading: one thread at a time. Errors: nothing throws (apart from
// std::bad_alloc).
#include <memory>

#include "vek/streams/INonblockingStream.h"
#include "vek/base/VekDeleter.h"
#include "vek/net/vek_socket_presenter.h"

class VekNetStream : public INonblockingStream, public VekDeleter {
public:
    // A stream over a socket that it does not own. Never returns an empty
    // pointer.
    static std::shared_ptr<INonblockingStream> CreateInstance(vek_socket socket);
    // A stream over the presenter's socket, holding the presenter so the
    // socket stays open while the stream lives. An empty presenter gives a
    // stream without a socket, whose transfers fail. Never returns an empty
    // pointer.
    static std::shared_ptr<INonblockingStream> CreateInstance(std::shared_ptr<vek_socket_presenter> presenter);

    void DeleteInstance() override;

    uint32_t Read(void* destination, uint32_t length, uint32_t timeout_ms) override;
    bool IsReadByteWaiting() override;
    uint32_t Write(const void* source, uint32_t length, uint32_t timeout_ms) override;
    StreamMsg GetLastMsg() override;

    // Points the stream at another socket (not owned) and lets go of the
    // presenter it held.
    void ChangeSocket(vek_socket socket);

protected:
    ~VekNetStream() override;

private:
    VekNetStream(vek_socket socket, std::shared_ptr<vek_socket_presenter> presenter)
        : socket_(socket), presenter_(std::move(presenter)) {}

    void Record(net_result result);

    StreamMsg lastMsg_ = STREAM_MSG_ERROR;
    vek_socket socket_;
    std::shared_ptr<vek_socket_presenter> presenter_;
};
