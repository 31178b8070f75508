/*
 * Holds one signed 64-bit integer fixed at creation, so sharing a node between trees cannot change
 * its value.
 */
#include "vek/json/vek_json_int.h"

std::shared_ptr<vek_json_int> vek_json_int::GetInstance(int64_t value) {
    return std::shared_ptr<vek_json_int>(new vek_json_int(value), VekDeleter::deleter());
}

vek_json_int::vek_json_int(int64_t value) : value_(value) {}

vek_json_type vek_json_int::GetType() { return VEK_JSON_INT; }

int64_t vek_json_int::GetValue() { return value_; }

void vek_json_int::DeleteInstance() { delete this; }
