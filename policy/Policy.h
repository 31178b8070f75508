#pragma once
// The policy of one drive and its file format. See IPolicy.h for the
// threading and error contract.
#include <cstddef>
#include <memory>
#include <string>

#include "policy/IPolicy.h"
#include "vek/base/VekDeleter.h"

class Policy : public IPolicy, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IPolicy> CreateInstance();
    // Never returns an empty pointer; throws the errors of Init, after
    // destroying the half-built policy.
    static std::shared_ptr<IPolicy> CreateInstance(const std::string& text);

    // Largest policy file read. A real one holds a few hundred bytes per
    // image, so this is far above any drive's; a larger file reads as
    // unparsable ("Parsing JSON failed: JSON parse fail") rather than making
    // memory follow whatever size a prepared drive claims.
    static constexpr size_t kMaxFileBytes = 4u << 20;

    // Fills the policy from the UTF-8 text of a policy file. Throws
    // std::runtime_error "Parsing JSON failed: " followed by the reason.
    void Init(const std::string& text);

    std::wstring GetDefaultImageName() override;
    void SetDefaultImageName(const std::wstring& name) override;
    PolicyEntryMap GetAllEntries() override;
    void SetAllEntries(const PolicyEntryMap& entries) override;
    std::string SerializeToJson() override;

    void DeleteInstance() override;

private:
    Policy() = default;
    ~Policy() override = default;

    void ParseInto(const std::string& text);

    std::wstring defaultImageName_;
    PolicyEntryMap entries_;
};
