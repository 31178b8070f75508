#pragma once
// Maker of TCP clients, for code that holds only the interface.
#include <memory>

#include "vek/net/IVekClient.h"

class VekClientFactory {
public:
    // A new, unconnected client. Never returns an empty pointer.
    static std::shared_ptr<IVekClient> CreateInstance();
};
