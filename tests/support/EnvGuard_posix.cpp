/*
 * Saves the variable's old value before changing it and applies it again on destruction; one that
 * was absent is unset, not left empty.
 */
#include "support/EnvGuard.h"

#include <cstdlib>

namespace korvid_test {

static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

EnvGuard::EnvGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // Copied at once, because setenv may invalidate the pointer.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    Apply(name_, value);
}

EnvGuard::~EnvGuard() { Apply(name_, saved_); }

}  // namespace korvid_test
