#pragma once
// A JSON object: members in insertion order. Code that builds an object may
// repeat a key; a parsed object never holds one twice.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"
#include "vek/json/vek_json_keypair.h"

class vek_json_object : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_object> GetInstance();

    vek_json_type GetType() override;
    // Append to build the object.
    std::vector<vek_json_keypair>& GetChildren();
    // Members by key; where a key repeats, the first member wins.
    std::map<std::wstring, std::shared_ptr<vek_json_generic>> GetChildrenAsMap();
    void DeleteInstance() override;

private:
    vek_json_object() = default;
    ~vek_json_object() override = default;

    std::vector<vek_json_keypair> children_;
};
