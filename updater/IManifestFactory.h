#pragma once
// Makes manifests, so that the updater can be handed another source of them.
// Stateless; callable from any thread.
//
// Neither operation returns an empty pointer. CreateManifestFromJson throws
// std::runtime_error: "JSON parse failed", "Invalid JSON cast",
// "'version' object is missing from manifest and is required", or
// "'major' / 'minor' / 'build' object is missing from 'version' object and
// is required" (the first missing one in that order).
#include <memory>
#include <string>

#include "contracts/IManifest.h"
#include "contracts/IVersion.h"

class IManifestFactory {
public:
    // json: UTF-8 text of a manifest file.
    virtual std::shared_ptr<IManifest> CreateManifestFromJson(const std::string& json) = 0;
    // The manifest keeps its own copy of the version's three parts.
    virtual std::shared_ptr<IManifest> CreateManifest(const IVersion* version) = 0;

    virtual ~IManifestFactory() = default;
};
