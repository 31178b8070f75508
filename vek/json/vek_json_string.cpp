/*
 * Holds one wide string, unescaped, copied in at creation and copied out on each read, so callers
 * cannot alter the node.
 */
#include "vek/json/vek_json_string.h"

std::shared_ptr<vek_json_string> vek_json_string::GetInstance(const std::wstring& value) {
    return std::shared_ptr<vek_json_string>(new vek_json_string(value), VekDeleter::deleter());
}

vek_json_string::vek_json_string(const std::wstring& value) : value_(value) {}

vek_json_type vek_json_string::GetType() { return VEK_JSON_STRING; }

std::wstring vek_json_string::GetValue() { return value_; }

void vek_json_string::DeleteInstance() { delete this; }
