// Windows: the C runtime's _putenv_s, which also sets the process
// environment. Windows has no empty variables in the C runtime: an empty
// value unsets the variable, which getenv then reports as absent.
#include "support/EnvGuard.h"

#include <cstdlib>

namespace korvid_test {

static void Apply(const std::string& name, const std::optional<std::string>& value) {
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}

EnvGuard::EnvGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    Apply(name_, value);
}

EnvGuard::~EnvGuard() { Apply(name_, saved_); }

}  // namespace korvid_test
