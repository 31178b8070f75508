/*
 * Hands creation to vek_client and returns the result as IVekClient.
 */
#include "vek/VekClientFactory.h"

#include "vek/vek_client.h"

std::shared_ptr<IVekClient> VekClientFactory::CreateInstance() { return vek_client::CreateInstance(); }
