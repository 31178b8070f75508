/*
 * Converts between a three-part version and its JSON form, an object "version" holding "major",
 * "minor" and "build". Both CreateInstance overloads make an empty manifest, run one Init method
 * on it and hand it out only when that succeeds. Versions are set through SetVersion alone, which
 * keeps the owning pointer and the raw view in step.
 */
#include "updater/Manifest.h"

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>

#include "updater/Version.h"
#include "vek/json/vek_json.h"

namespace {

using Members = std::map<std::wstring, std::shared_ptr<vek_json_generic>>;

const wchar_t kVersionKey[] = L"version";
const wchar_t kMajorKey[] = L"major";
const wchar_t kMinorKey[] = L"minor";
const wchar_t kBuildKey[] = L"build";

// The pointer is borrowed from the map, so the map must outlive its use; InitFromJson keeps both
// maps in named locals for that.
vek_json_generic* FindRequired(const Members& members, const wchar_t* key, const char* missingMessage) {
    const auto found = members.find(key);
    if (found == members.end()) throw std::runtime_error(missingMessage);
    return found->second.get();
}

// Manifests hold 64-bit integers; a part keeps the low 32 bits.
uint32_t ToPart(vek_json_generic* value) { return static_cast<uint32_t>(value->ToInt()->GetValue()); }

std::shared_ptr<vek_json_int> PartToJson(uint32_t part) { return vek_json_int::GetInstance(part); }

}  // namespace

std::shared_ptr<IManifest> Manifest::CreateInstance(const IVersion* version) {
    // The destructor is private, so the deleter, not a plain delete, frees the object if
    // InitFromVersion throws.
    std::unique_ptr<Manifest, VekDeleter::deleter> manifest(new Manifest());
    manifest->InitFromVersion(version);
    return std::shared_ptr<IManifest>(manifest.release(), VekDeleter::deleter());
}

std::shared_ptr<IManifest> Manifest::CreateInstance(const std::string& json) {
    std::unique_ptr<Manifest, VekDeleter::deleter> manifest(new Manifest());
    manifest->InitFromJson(json);
    return std::shared_ptr<IManifest>(manifest.release(), VekDeleter::deleter());
}

// Valid only for an object made with new, and nothing may touch it afterwards.
void Manifest::DeleteInstance() { delete this; }

void Manifest::SetVersion(std::shared_ptr<IVersion> version) {
    // An empty pointer is allowed and makes the view null too.
    version_ = std::move(version);
    versionView_ = version_.get();
}

void Manifest::InitFromVersion(const IVersion* version) {
    SetVersion(Version::CreateInstance(version->GetMajor(), version->GetMinor(), version->GetBuild()));
}

void Manifest::InitFromJson(const std::string& json) {
    // Dropped before parsing, so a throw below cannot leave the earlier version in place.
    SetVersion(nullptr);
    vek_json parser;
    std::shared_ptr<vek_json_generic> root;
    // The parser takes a 32-bit length; a longer text would be cut by the cast, so it is reported
    // as a failed parse.
    if (json.size() <= std::numeric_limits<uint32_t>::max()) {
        root = parser.parse(json.data(), static_cast<uint32_t>(json.size()));
    }
    if (!root) throw std::runtime_error("JSON parse failed");

    const Members rootMembers = root->ToObject()->GetChildrenAsMap();
    vek_json_generic* version =
        FindRequired(rootMembers, kVersionKey, "'version' object is missing from manifest and is required");
    const Members parts = version->ToObject()->GetChildrenAsMap();
    // Every part is looked up before any is read, so a missing part is
    // reported even when an earlier one has the wrong kind.
    vek_json_generic* major =
        FindRequired(parts, kMajorKey, "'major' object is missing from 'version' object and is required");
    vek_json_generic* minor =
        FindRequired(parts, kMinorKey, "'minor' object is missing from 'version' object and is required");
    vek_json_generic* build =
        FindRequired(parts, kBuildKey, "'build' object is missing from 'version' object and is required");
    SetVersion(Version::CreateInstance(ToPart(major), ToPart(minor), ToPart(build)));
}

// Borrowed: the pointer is good until the version is replaced or the manifest destroyed, and null
// after a failed InitFromJson.
IVersion* Manifest::GetVersion() const { return versionView_; }

// Requires a version to be set, since the view is read without a check.
std::string Manifest::Serialize() {
    auto parts = vek_json_object::GetInstance();
    parts->GetChildren().push_back({kMajorKey, PartToJson(versionView_->GetMajor())});
    parts->GetChildren().push_back({kMinorKey, PartToJson(versionView_->GetMinor())});
    parts->GetChildren().push_back({kBuildKey, PartToJson(versionView_->GetBuild())});
    auto root = vek_json_object::GetInstance();
    root->GetChildren().push_back({kVersionKey, parts});
    return vek_json::dump(root);
}
