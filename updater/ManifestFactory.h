#pragma once
// The manifest service handed to the updater. Stateless; see
// IManifestFactory.h.
#include <memory>
#include <string>

#include "updater/IManifestFactory.h"
#include "vek/base/VekDeleter.h"

class ManifestFactory : public IManifestFactory, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IManifestFactory> CreateInstance();

    std::shared_ptr<IManifest> CreateManifestFromJson(const std::string& json) override;
    std::shared_ptr<IManifest> CreateManifest(const IVersion* version) override;

    void DeleteInstance() override;

private:
    ManifestFactory() = default;
    ~ManifestFactory() override = default;
};
