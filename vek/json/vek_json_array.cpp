/*
 * Builds array nodes owned through shared pointers and exposes the element list by reference, so
 * callers edit the node itself.
 */
#include "vek/json/vek_json_array.h"

std::shared_ptr<vek_json_array> vek_json_array::GetInstance() {
    return std::shared_ptr<vek_json_array>(new vek_json_array(), VekDeleter::deleter());
}

vek_json_type vek_json_array::GetType() { return VEK_JSON_ARRAY; }

std::vector<std::shared_ptr<vek_json_generic>>& vek_json_array::GetChildren() { return children_; }

void vek_json_array::DeleteInstance() { delete this; }
