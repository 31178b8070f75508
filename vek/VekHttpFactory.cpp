/*
 * Passes the stream and user agent unchanged to vek_http::CreateInstance.
 */
#include "vek/VekHttpFactory.h"

#include "vek/vek_http.h"

std::shared_ptr<IVekHttp> VekHttpFactory::CreateInstance(INonblockingStream* stream, const char* user_agent) {
    return vek_http::CreateInstance(stream, user_agent);
}
