#pragma once
// The JSON null node. One thread at a time.
#include <memory>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"

class vek_json_null : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_null> GetInstance();

    vek_json_type GetType() override;
    void DeleteInstance() override;

private:
    vek_json_null() = default;
    ~vek_json_null() override = default;
};
