#pragma once
// Maker of HTTP client objects, for code that holds only IVekHttp.
#include <memory>

#include "vek/streams/INonblockingStream.h"
#include "vek/http/IVekHttp.h"

class VekHttpFactory {
public:
    // See vek_http::CreateInstance. Never returns an empty pointer.
    static std::shared_ptr<IVekHttp> CreateInstance(INonblockingStream* stream, const char* user_agent);
};
