/*
 * Keeps object members in a list, with a map built on request.
 */
#include "vek/json/vek_json_object.h"

std::shared_ptr<vek_json_object> vek_json_object::GetInstance() {
    return std::shared_ptr<vek_json_object>(new vek_json_object(), VekDeleter::deleter());
}

vek_json_type vek_json_object::GetType() { return VEK_JSON_OBJECT; }

std::vector<vek_json_keypair>& vek_json_object::GetChildren() { return children_; }

std::map<std::wstring, std::shared_ptr<vek_json_generic>> vek_json_object::GetChildrenAsMap() {
    std::map<std::wstring, std::shared_ptr<vek_json_generic>> map;
    // emplace ignores a key already present: a=1 then a=2 yields 1. Values are shared with the
    // list, not cloned.
    for (const vek_json_keypair& pair : children_) map.emplace(pair.key, pair.value);
    return map;
}

void vek_json_object::DeleteInstance() { delete this; }
