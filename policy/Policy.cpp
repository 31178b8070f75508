#include "policy/Policy.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "vek/json/vek_json.h"
#include "vek/text/vekm_utf8.h"

namespace {

const wchar_t kDefaultKey[] = L"default";
const wchar_t kDiscsKey[] = L"discs";
const wchar_t kRequiredKey[] = L"required";
const wchar_t kIsRequiredKey[] = L"isRequired";
const wchar_t kInstantSeekingKey[] = L"instantSeeking";

// Flags named in one "discs" member, applied over what the name already had.
PolicyEntry ReadEntryFlags(vek_json_generic* flags, PolicyEntry entry) {
    for (const vek_json_keypair& member : flags->ToObject()->GetChildren()) {
        if (member.key == kIsRequiredKey) {
            entry.isRequired = member.value->ToBoolean()->GetValue();
        } else if (member.key == kInstantSeekingKey) {
            entry.instantSeeking = member.value->ToBoolean()->GetValue();
        }
    }
    return entry;
}

const char* JsonBoolean(bool value) { return value ? "true" : "false"; }

// A key or string as the writer escapes it, in UTF-8.
void AppendEscaped(std::string& out, const std::wstring& text) { out += vekm::ToUTF8Ex(vek_json::escape_string(text)); }

// One "discs" member as vek_json::dump lays it out at this depth.
void AppendEntry(std::string& out, const std::wstring& name, const PolicyEntry& entry) {
    out += "\t\t\"";
    AppendEscaped(out, name);
    out += "\": {\n\t\t\t\"isRequired\": ";
    out += JsonBoolean(entry.isRequired);
    out += ",\n\t\t\t\"instantSeeking\": ";
    out += JsonBoolean(entry.instantSeeking);
    out += "\n\t\t}";
}

}  // namespace

std::shared_ptr<IPolicy> Policy::CreateInstance() {
    return std::shared_ptr<IPolicy>(new Policy(), VekDeleter::deleter());
}

std::shared_ptr<IPolicy> Policy::CreateInstance(const std::string& text) {
    std::unique_ptr<Policy, VekDeleter::deleter> policy(new Policy());
    policy->Init(text);
    return std::shared_ptr<IPolicy>(policy.release(), VekDeleter::deleter());
}

void Policy::DeleteInstance() { delete this; }

void Policy::Init(const std::string& text) {
    try {
        ParseInto(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Parsing JSON failed: ") + e.what());
    }
}

void Policy::ParseInto(const std::string& text) {
    vek_json json;
    std::shared_ptr<vek_json_generic> root;
    if (text.size() <= std::numeric_limits<uint32_t>::max()) {
        root = json.parse(text.data(), static_cast<uint32_t>(text.size()));
    }
    if (!root) throw std::runtime_error("JSON parse fail");
    entries_.clear();

    const auto members = root->ToObject()->GetChildrenAsMap();
    const auto defaultName = members.find(kDefaultKey);
    if (defaultName == members.end()) throw std::runtime_error("Missing 'default' string");
    defaultImageName_ = defaultName->second->ToString()->GetValue();

    // The older form lists the images of the set and nothing else.
    const auto required = members.find(kRequiredKey);
    if (required != members.end()) {
        for (const auto& name : required->second->ToArray()->GetChildren()) {
            entries_[name->ToString()->GetValue()] = PolicyEntry{true, false};
        }
    }

    const auto discs = members.find(kDiscsKey);
    if (discs != members.end()) {
        for (const vek_json_keypair& disc : discs->second->ToObject()->GetChildren()) {
            entries_[disc.key] = ReadEntryFlags(disc.value.get(), entries_[disc.key]);
        }
    }
}

std::wstring Policy::GetDefaultImageName() { return defaultImageName_; }

void Policy::SetDefaultImageName(const std::wstring& name) { defaultImageName_ = name; }

PolicyEntryMap Policy::GetAllEntries() { return entries_; }

void Policy::SetAllEntries(const PolicyEntryMap& entries) { entries_ = entries; }

// Written out directly in the layout of vek_json::dump (tabs, one member a
// line), without building a document tree: the window compares this text
// with the saved one after every edit, and a tree of thousands of entries
// cost it tens of milliseconds each time.
std::string Policy::SerializeToJson() {
    std::string out;
    out.reserve(64 + entries_.size() * 96);
    out += "{\n\t\"default\": \"";
    AppendEscaped(out, defaultImageName_);
    out += "\",\n\t\"discs\": {\n";
    bool first = true;
    for (const auto& [name, entry] : entries_) {
        if (!first) out += ",\n";
        first = false;
        AppendEntry(out, name, entry);
    }
    out += "\n\t}\n}";
    return out;
}
