/*
 * Passes port and broadcast on to VekUdp's own maker unchanged.
 */
#include "vek/net/VekUdpFactory.h"

#include "vek/net/VekUdp.h"

std::shared_ptr<IVekUdp> VekUdpFactory::GetInstance(uint32_t port, bool broadcast) {
    return VekUdp::GetInstance(port, broadcast);
}
