#pragma once
// One member of a JSON object, as kept in the object's list.
#include <memory>
#include <string>

#include "vek/json/vek_json_generic.h"

struct vek_json_keypair {
    std::wstring key;
    std::shared_ptr<vek_json_generic> value;
};
