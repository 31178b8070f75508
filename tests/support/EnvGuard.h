#pragma once
// Sets (or unsets) an environment variable for the life of the object and puts
// the previous value back afterwards, so tests that point XDG_DATA_HOME or
// KORVID_DRIVE_ROOTS at a temporary folder leave no trace.
#include <optional>
#include <string>

namespace korvid_test {

class EnvGuard {
public:
    EnvGuard(std::string name, const std::optional<std::string>& value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace korvid_test
