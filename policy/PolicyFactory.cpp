/*
 * Forwards both ways of making a policy to Policy's own creators, so an error from unreadable text
 * reaches the caller of Deserialize unchanged.
 */
#include "policy/PolicyFactory.h"

#include "policy/Policy.h"

std::shared_ptr<IPolicyFactory> PolicyFactory::GetInstance() {
    return std::shared_ptr<IPolicyFactory>(new PolicyFactory(), VekDeleter::deleter());
}

void PolicyFactory::DeleteInstance() { delete this; }

std::shared_ptr<IPolicy> PolicyFactory::Deserialize(const std::string& text) { return Policy::CreateInstance(text); }

std::shared_ptr<IPolicy> PolicyFactory::CreateEmpty() { return Policy::CreateInstance(); }
