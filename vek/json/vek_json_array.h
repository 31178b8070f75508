#pragma once
// A JSON array: elements in order.
#include <memory>
#include <vector>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"

class vek_json_array : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_array> GetInstance();

    vek_json_type GetType() override;
    // Append to build the array.
    std::vector<std::shared_ptr<vek_json_generic>>& GetChildren();
    void DeleteInstance() override;

private:
    vek_json_array() = default;
    ~vek_json_array() override = default;

    std::vector<std::shared_ptr<vek_json_generic>> children_;
};
