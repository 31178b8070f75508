#pragma once
// The version recorded in a manifest.json.txt (the launcher manifest in the
// cache folder, or korvid/manifest.json.txt on a drive). A manifest handed
// out always has a version. One thread at a time; released through
// VekDeleter::DeleteInstance by the shared pointer of its factory.
#include <string>

#include "contracts/IVersion.h"

class IManifest {
public:
    // Owned by the manifest; valid while the manifest lives.
    virtual IVersion* GetVersion() const = 0;
    // The manifest file text: tab indentation, line feeds, no final line
    // feed. Throws nothing but std::bad_alloc.
    virtual std::string Serialize() = 0;

    virtual ~IManifest() = default;
};
