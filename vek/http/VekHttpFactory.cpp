/*
 * Forwards creation to vek_http, so callers need only the IVekHttp interface.
 */
#include "vek/http/VekHttpFactory.h"

#include "vek/http/vek_http.h"

std::shared_ptr<IVekHttp> VekHttpFactory::CreateInstance(INonblockingStream* stream, const char* user_agent) {
    return vek_http::CreateInstance(stream, user_agent);
}
