#pragma once
// The local launcher manifest does not exist: there is no launcher archive in
// the cache folder yet. Callers that ask whether the launcher exists catch
// exactly this type.
#include <stdexcept>

class ManifestNotFoundException : public std::runtime_error {
public:
    ManifestNotFoundException() : std::runtime_error("Manifest was not found") {}
};
