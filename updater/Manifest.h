#pragma once
// Reads and writes the manifest format. See IManifest.h and
// IManifestFactory.h for the contract and the messages.
#include <cstddef>
#include <memory>
#include <string>

#include "contracts/IManifest.h"
#include "contracts/IVersion.h"
#include "vek/base/VekDeleter.h"

class Manifest : public IManifest, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IManifest> CreateInstance(const IVersion* version);
    // Never returns an empty pointer: either a complete manifest or the
    // exception of InitFromJson (the half-built manifest is destroyed).
    static std::shared_ptr<IManifest> CreateInstance(const std::string& json);

    // Largest manifest file read (a real one is under 100 bytes); a larger
    // file reads as unparsable ("JSON parse failed").
    static constexpr size_t kMaxFileBytes = 64u << 10;

    // Takes a copy of the version's parts, releasing any previous version.
    void InitFromVersion(const IVersion* version);
    // On failure the manifest is left without a version.
    void InitFromJson(const std::string& json);

    IVersion* GetVersion() const override;
    std::string Serialize() override;

    void DeleteInstance() override;

private:
    Manifest() = default;
    ~Manifest() override = default;

    void SetVersion(std::shared_ptr<IVersion> version);

    std::shared_ptr<IVersion> version_;
    IVersion* versionView_ = nullptr;
};
