#pragma once
// A JSON string node holding a wide string. One thread at a time.
#include <memory>
#include <string>

#include "vek/base/VekDeleter.h"
#include "vek/json/vek_json_generic.h"

class vek_json_string : public vek_json_generic, public VekDeleter {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<vek_json_string> GetInstance(const std::wstring& value);

    vek_json_type GetType() override;
    std::wstring GetValue();
    void DeleteInstance() override;

private:
    explicit vek_json_string(const std::wstring& value);
    ~vek_json_string() override = default;

    std::wstring value_;
};
