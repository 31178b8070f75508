/*
 * Keeps the settings as one map from key to text, guarded by a mutex, and turns that map into JSON
 * text and back. The public getters and setters take the lock and then use the private typed
 * helpers, which expect it to be held and convert flags and numbers to and from text. Setters
 * change memory only, so a change lasts beyond this object only after Save. Loading a settings
 * object replaces the whole map instead of merging into it.
 */
#include "services/Config.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "vek/streams/FileReplacer.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/text/numstr.h"
#include "vek/files/vek_file.h"
#include "vek/json/vek_json.h"
#include "vek/text/vekm_utf8.h"

namespace {

// The leading slash joins the name to a folder given without a trailing separator, which is how
// CacheDir returns it.
const wchar_t kFileName[] = L"/config.json.txt";
// Written first and renamed over the settings file only once complete.
const wchar_t kTempFileName[] = L"/config.json.txt.tmp";
// ToText spells this name out in its own literal, so the two must change together or Load would no
// longer find what Save wrote.
const wchar_t kRootKey[] = L"config_v1";
// In the parser's form of message, as for any other unreadable settings.

const wchar_t kUpdatesExpanded[] = L"UpdatesExpanded";
const wchar_t kShowAdvanced[] = L"ShowAdvanced";
const wchar_t kDevEnabled[] = L"DevEnabled";
const wchar_t kCtrlLastModified[] = L"CtrlLastModified";
const wchar_t kCtrlETag[] = L"CtrlETag";
const wchar_t kWindowX[] = L"WindowX";
const wchar_t kWindowY[] = L"WindowY";
const wchar_t kWindowWidth[] = L"WindowWidth";
const wchar_t kWindowHeight[] = L"WindowHeight";
const wchar_t kWindowMaximized[] = L"WindowMaximized";

// Escapes as well as quotes: an ETag normally contains quotation marks, which would otherwise end
// the JSON string early.
std::wstring JsonString(const std::wstring& text) { return L"\"" + vek_json::escape_string(text) + L"\""; }

}  // namespace

std::shared_ptr<IConfig> Config::GetInstance() { return std::shared_ptr<IConfig>(new Config(), VekDeleter::deleter()); }

// mutexOwner_ is declared before mutex_ and so is initialised first; swapping the two fields would
// read an owner that does not exist yet.
Config::Config() : mutexOwner_(VekThreadMutex::GetInstance()), mutex_(mutexOwner_.get()) {}

void Config::DeleteInstance() { delete this; }

// Writes each value as a JSON string, flags and numbers included, in the map's key order. With
// only ShowAdvanced switched on the result is {"config_v1":{"ShowAdvanced":"1"}}; an empty map
// gives {"config_v1":{}}.
std::string Config::ToText() const {
    std::wstring text = L"{\"config_v1\":{";
    bool first = true;
    for (const auto& [key, value] : values_) {
        if (!first) text += L',';
        first = false;
        text += JsonString(key) + L':' + JsonString(value);
    }
    text += L"}}";
    return vekm::ToUTF8Ex(text);
}

void Config::WriteText(IBlockingStream* stream, const std::string& text) {
    stream->Seek(0, VEK_SEEK_START);
    // Checked before the cast to 32 bits, which would wrap a longer text to a small count and make
    // a cut-off write look complete.
    const bool fits = text.size() <= std::numeric_limits<uint32_t>::max();
    if (!fits || stream->Write(text.data(), static_cast<uint32_t>(text.size())) < text.size()) {
        throw std::runtime_error("Save failed");
    }
}

void Config::Save(IBlockingStream* stream) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    WriteText(stream, ToText());
}

// The new text goes to a file of its own that replaces the settings file in
// one rename, so a crash, a full disk or a power loss mid-save leaves either
// the old file or the new one, never a cut-off file that would stop the next
// start-up.
void Config::Save(const std::wstring& folder) {
    // Held until the replacement is finished, so two threads saving this object never work on the
    // same temporary file at once.
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    switch (FileReplacer::Replace(folder + kFileName, folder + kTempFileName, ToText())) {
        case FileReplacer::Result::Done: return;
        case FileReplacer::Result::CannotCreate: throw std::runtime_error("Unable to create config file");
        case FileReplacer::Result::Failed: throw std::runtime_error("Save failed");
    }
}

void Config::Load(IBlockingStream* stream) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    stream->Seek(0, VEK_SEEK_START);
    std::string text;
    // The size limit applies while reading, before the parser sees the text; on failure the
    // settings held so far stay as they were.
    if (!StreamHelpers::StreamToStringLimited(stream, kMaxFileBytes, text)) {
        throw std::runtime_error("Parse error: settings file larger than " + std::to_string(kMaxFileBytes) + " bytes");
    }

    vek_json parser;
    std::shared_ptr<vek_json_generic> root = parser.parse(text.data(), static_cast<uint32_t>(text.size()));
    if (!root) throw std::runtime_error(parser.get_last_error_msg());

    const auto members = root->ToObject()->GetChildrenAsMap();
    const auto settings = members.find(kRootKey);
    // A file without the settings object holds no settings of ours: start
    // from the defaults, and the next save writes a proper file.
    if (settings == members.end()) {
        values_.clear();
        return;
    }
    // Fetched before the clear, so an exception at this step leaves the old settings in place.
    vek_json_object* object = settings->second->ToObject();
    values_.clear();
    for (const vek_json_keypair& member : object->GetChildren()) {
        // Names this class does not know are kept as well and go back out with the next save. If a
        // name comes twice, the later value wins.
        values_[member.key] = member.value->ToString()->GetValue();
    }
}

void Config::Load(const std::wstring& folder) {
    // Load(stream) locks the same mutex again on this thread, so this relies on the mutex being
    // re-entrant.
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    auto stream = VekFileStreamFactory::GetInstance(folder + kFileName, VEK_OPEN_READ_NOLINK);
    // No stream is not an error: the values held so far stay, which for a new object means the
    // defaults.
    if (!stream) return;
    Load(stream.get());
}

// The fallback serves only an absent key; a stored "0" gives false whatever the fallback is.
bool Config::GetBool(const std::wstring& key, bool fallback) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    return numstr::ToUint32(vekm::ToUTF8Ex(found->second), 10) != 0;
}

void Config::SetBool(const std::wstring& key, bool value) { values_[key] = value ? L"1" : L"0"; }

// An absent key and a stored empty text both come back as an empty string, so callers cannot tell
// them apart.
std::string Config::GetString(const std::wstring& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? std::string() : vekm::ToUTF8Ex(found->second);
}

void Config::SetString(const std::wstring& key, const std::string& value) { values_[key] = vekm::FromUTF8ExW(value); }

bool Config::GetUpdatesExpanded() {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    return GetBool(kUpdatesExpanded, false);
}

void Config::SetUpdatesExpanded(bool expanded) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    SetBool(kUpdatesExpanded, expanded);
}

std::string Config::GetCtrlHttpLastModified() {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    return GetString(kCtrlLastModified);
}

void Config::SetCtrlHttpLastModified(const std::string& value) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    SetString(kCtrlLastModified, value);
}

std::string Config::GetCtrlHttpETag() {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    return GetString(kCtrlETag);
}

void Config::SetCtrlHttpETag(const std::string& value) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    SetString(kCtrlETag, value);
}

bool Config::GetShowAdvanced() {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    return GetBool(kShowAdvanced, false);
}

void Config::SetShowAdvanced(bool show) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    SetBool(kShowAdvanced, show);
}

QualityEnum Config::GetQuality() {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    return GetBool(kDevEnabled, false) ? QUALITY_DEV : QUALITY_STABLE;
}

void Config::SetQuality(QualityEnum quality) {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    // Only one flag is stored, so any quality other than QUALITY_DEV reads back as QUALITY_STABLE.
    SetBool(kDevEnabled, quality == QUALITY_DEV);
}

// Writes to value only on success, so a failed read leaves the caller's number untouched.
bool Config::GetInt(const std::wstring& key, int* value) const {
    const auto found = values_.find(key);
    // Empty text has to be turned away here: strtol would return 0 with end at the terminator, and
    // the checks below would accept it as a real 0.
    if (found == values_.end() || found->second.empty()) return false;
    const std::string text = vekm::ToUTF8Ex(found->second);
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // errno catches numbers too big for long, and *end catches trailing characters, as in "12px",
    // where parsing stops at the p. The int range matters where long has 64 bits: "3000000000"
    // fits long there but not int.
    if (errno != 0 || *end != '\0' || parsed < std::numeric_limits<int>::min() ||
        parsed > std::numeric_limits<int>::max()) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

// A file from before the window keys, or with one of them damaged, leaves
// the window where the toolkit puts it.
WindowPlacement Config::GetWindowPlacement() {
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    WindowPlacement placement;
    // The chain stops at the first bad value, so the numbers may be only partly filled in when
    // known is false. Negative positions are accepted, but a width or height of 0 or less is not.
    placement.known = GetInt(kWindowX, &placement.x) && GetInt(kWindowY, &placement.y) &&
                      GetInt(kWindowWidth, &placement.width) && GetInt(kWindowHeight, &placement.height) &&
                      placement.width > 0 && placement.height > 0;
    placement.maximized = placement.known && GetBool(kWindowMaximized, false);
    return placement;
}

void Config::SetWindowPlacement(const WindowPlacement& placement) {
    // One lock covers all five keys, so a save on another thread writes either the old placement
    // or the new one, never a mix.
    auto hold = VekThreadMutexSafe::SafeLockEx(mutex_);
    SetString(kWindowX, std::to_string(placement.x));
    SetString(kWindowY, std::to_string(placement.y));
    SetString(kWindowWidth, std::to_string(placement.width));
    SetString(kWindowHeight, std::to_string(placement.height));
    SetBool(kWindowMaximized, placement.maximized);
}
