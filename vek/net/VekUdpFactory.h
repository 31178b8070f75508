#pragma once
// Maker of two-way UDP endpoints, for code that holds only IVekUdp.
#include <cstdint>
#include <memory>

#include "vek/net/IVekUdp.h"

class VekUdpFactory {
public:
    // As VekUdp::GetInstance: an empty pointer when the endpoint cannot be
    // set up.
    static std::shared_ptr<IVekUdp> GetInstance(uint32_t port, bool broadcast);
};
