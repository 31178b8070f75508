#pragma once
// A JSON real node. One thread at a time.
#include <memory>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"

class vek_json_double : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_double> GetInstance(double value);

    vek_json_type GetType() override;
    double GetValue();
    void DeleteInstance() override;

private:
    explicit vek_json_double(double value);
    ~vek_json_double() override = default;

    double value_;
};
