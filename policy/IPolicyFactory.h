#pragma once
// Makes policies, so that the worker can be handed another source of them.
// Stateless; callable from any thread.
//
// Deserialize never returns an empty pointer: it throws std::runtime_error
// "Parsing JSON failed: " followed by the reason ("JSON parse fail",
// "Missing 'default' string", "Invalid JSON cast", or a conversion error
// for text beyond U+FFFF). CreateEmpty never returns an empty pointer and
// throws nothing but std::bad_alloc.
#include <memory>
#include <string>

#include "policy/IPolicy.h"

class IPolicyFactory {
public:
    // text: the UTF-8 content of a policy.json.txt.
    virtual std::shared_ptr<IPolicy> Deserialize(const std::string& text) = 0;
    // Empty default name, no entries.
    virtual std::shared_ptr<IPolicy> CreateEmpty() = 0;

    virtual ~IPolicyFactory() = default;
};
