// The policy file reader: any text is either refused with "Parsing JSON
// failed: " and a reason, or read into a policy whose file text reads back
// to the same policy.
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "policy/Policy.h"

KORVID_FUZZ_TARGET(policy) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<IPolicy> policy;
    try {
        policy = Policy::CreateInstance(text);
    } catch (const std::runtime_error& e) {
        FuzzCheck(std::string(e.what()).rfind("Parsing JSON failed: ", 0) == 0);
        return 0;
    }
    std::string written;
    try {
        written = policy->SerializeToJson();
    } catch (const std::runtime_error&) {
        return 0;  // a name with no UTF-8 form
    }
    auto again = Policy::CreateInstance(written);
    FuzzCheck(again->GetDefaultImageName() == policy->GetDefaultImageName());
    FuzzCheck(again->GetAllEntries() == policy->GetAllEntries());
    FuzzCheck(again->SerializeToJson() == written);
    return 0;
}
