#pragma once
// Makers of TCP streams, for code that holds only INonblockingStream.
#include <memory>

#include "vek/streams/INonblockingStream.h"
#include "vek/net/vek_socket_presenter.h"

class VekNetStreamFactory {
public:
    // See VekNetStream::CreateInstance(presenter). Never returns an empty
    // pointer.
    static std::shared_ptr<INonblockingStream> CreateInstance(std::shared_ptr<vek_socket_presenter> presenter);
    // Points a TCP stream at another socket (not owned). False, and nothing
    // changes, when stream is not a TCP stream.
    static bool ChangeSocket(INonblockingStream* stream, vek_socket socket);
};
