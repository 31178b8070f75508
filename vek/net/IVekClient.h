#pragma once
// TCP client that connects without blocking longer than asked.
//
// Connect answers: 0 connected, 1 failed, 2 still connecting when the
// time-out ran out (ask wait_connect again later). Any failure leaves the
// client unconnected with no presenter; a new connect_to_host lets go of the
// previous connection first (a stream made from it keeps its socket open).
// Threading: one thread at a time. Errors: nothing throws (apart from
// std::bad_alloc); platform failures are stored as the last network error.
#include <cstdint>
#include <memory>

#include "vek/streams/INonblockingStream.h"
#include "vek/net/vek_socket_presenter.h"

class IVekClient {
public:
    // host is a host name or dotted IPv4 address.
    virtual int32_t connect_to_host(const char* host, int32_t port, uint32_t timeout_ms) = 0;
    // Goes on with a connect already under way.
    virtual int32_t wait_connect(uint32_t timeout_ms) = 0;
    // Connects waiting 1000 ms at a time until the answer is 0 or 1; never 2.
    virtual int32_t connect_and_wait(const char* host, int32_t port) = 0;
    // The current connection's owner; empty when there is none.
    virtual std::shared_ptr<vek_socket_presenter> get_socket_safe() = 0;
    // A new stream over the current connection, sharing its presenter. Call
    // it after a connect that answered 0; without a connection the stream's
    // transfers fail. Never returns an empty pointer.
    virtual std::shared_ptr<INonblockingStream> get_stream() = 0;

protected:
    ~IVekClient() = default;
};
