#pragma once
// A JSON true or false node. One thread at a time.
#include <memory>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"

class vek_json_boolean : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_boolean> GetInstance(bool value);

    vek_json_type GetType() override;
    bool GetValue();
    void DeleteInstance() override;

private:
    explicit vek_json_boolean(bool value);
    ~vek_json_boolean() override = default;

    bool value_;
};
