/*
 * Makes TCP streams and re-points them, recognising its own kind by run-time type.
 */
#include "vek/net/VekNetStreamFactory.h"

#include "vek/net/VekNetStream.h"

std::shared_ptr<INonblockingStream> VekNetStreamFactory::CreateInstance(
    std::shared_ptr<vek_socket_presenter> presenter) {
    return VekNetStream::CreateInstance(std::move(presenter));
}

bool VekNetStreamFactory::ChangeSocket(INonblockingStream* stream, vek_socket socket) {
    // A null stream also casts to null, so it answers false.
    auto* tcp = dynamic_cast<VekNetStream*>(stream);
    if (!tcp) return false;
    tcp->ChangeSocket(socket);
    return true;
}
