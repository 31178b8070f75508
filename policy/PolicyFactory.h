#pragma once
// The policy service handed to the worker. Stateless; see IPolicyFactory.h.
#include <memory>

#include "policy/IPolicyFactory.h"
#include "vek/base/VekDeleter.h"

class PolicyFactory : public IPolicyFactory, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IPolicyFactory> GetInstance();

    std::shared_ptr<IPolicy> Deserialize(const std::string& text) override;
    std::shared_ptr<IPolicy> CreateEmpty() override;

    void DeleteInstance() override;

private:
    PolicyFactory() = default;
    ~PolicyFactory() override = default;
};
