/*
 * Hands out vek_client objects, made by vek_client itself, as IVekClient.
 */
#include "vek/net/VekClientFactory.h"

#include "vek/net/vek_client.h"

std::shared_ptr<IVekClient> VekClientFactory::CreateInstance() { return vek_client::CreateInstance(); }
