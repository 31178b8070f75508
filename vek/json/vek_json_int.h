#pragma once
// A JSON integer node (signed 64-bit). One thread at a time.
#include <cstdint>
#include <memory>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"

class vek_json_int : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_int> GetInstance(int64_t value);

    vek_json_type GetType() override;
    int64_t GetValue();
    void DeleteInstance() override;

private:
    explicit vek_json_int(int64_t value);
    ~vek_json_int() override = default;

    int64_t value_;
};
