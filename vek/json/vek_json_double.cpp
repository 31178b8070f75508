/*
 * Holds one double exactly as given; NaN and infinity are accepted here and refused only when the
 * tree is written.
 */
#include "vek/json/vek_json_double.h"

std::shared_ptr<vek_json_double> vek_json_double::GetInstance(double value) {
    return std::shared_ptr<vek_json_double>(new vek_json_double(value), VekDeleter::deleter());
}

vek_json_double::vek_json_double(double value) : value_(value) {}

vek_json_type vek_json_double::GetType() { return VEK_JSON_DOUBLE; }

double vek_json_double::GetValue() { return value_; }

void vek_json_double::DeleteInstance() { delete this; }
