/*
 * Holds one boolean fixed at creation; the shared pointer's deleter comes from VekDeleter because
 * the destructor is private.
 */
#include "vek/json/vek_json_boolean.h"

std::shared_ptr<vek_json_boolean> vek_json_boolean::GetInstance(bool value) {
    return std::shared_ptr<vek_json_boolean>(new vek_json_boolean(value), VekDeleter::deleter());
}

vek_json_boolean::vek_json_boolean(bool value) : value_(value) {}

vek_json_type vek_json_boolean::GetType() { return VEK_JSON_BOOLEAN; }

bool vek_json_boolean::GetValue() { return value_; }

void vek_json_boolean::DeleteInstance() { delete this; }
