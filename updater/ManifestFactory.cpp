/*
 * Forwards both ways of making a manifest, from JSON text or from a version, to Manifest, so
 * callers holding an IManifestFactory need not know the concrete class.
 */
#include "updater/ManifestFactory.h"

#include "updater/Manifest.h"

std::shared_ptr<IManifestFactory> ManifestFactory::CreateInstance() {
    return std::shared_ptr<IManifestFactory>(new ManifestFactory(), VekDeleter::deleter());
}

void ManifestFactory::DeleteInstance() { delete this; }

std::shared_ptr<IManifest> ManifestFactory::CreateManifestFromJson(const std::string& json) {
    return Manifest::CreateInstance(json);
}

std::shared_ptr<IManifest> ManifestFactory::CreateManifest(const IVersion* version) {
    return Manifest::CreateInstance(version);
}
