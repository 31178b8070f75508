/*
 * Makes a new null node per call; it carries no value beyond its type.
 */
#include "vek/json/vek_json_null.h"

std::shared_ptr<vek_json_null> vek_json_null::GetInstance() {
    return std::shared_ptr<vek_json_null>(new vek_json_null(), VekDeleter::deleter());
}

vek_json_type vek_json_null::GetType() { return VEK_JSON_NULL; }

void vek_json_null::DeleteInstance() { delete this; }
