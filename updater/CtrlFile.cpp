/*
 * Turns the control file's JSON text into update sections per channel and a stamp. CreateInstance
 * passes the text to Init, which goes from the root through "v1" to each channel and its sections,
 * turning each object into a member map on the way. Missing required members throw, while missing
 * optional ones leave the target as it was. ReadStamp parses the same text but takes only the two
 * stamp integers.
 */
#include "updater/CtrlFile.h"

#include <limits>
#include <map>
#include <stdexcept>

#include "vek/json/vek_json.h"
#include "vek/text/vekm_utf8.h"

namespace {

using Members = std::map<std::wstring, std::shared_ptr<vek_json_generic>>;

// A required member that is missing fails like a member of the wrong kind.
vek_json_generic* Required(const Members& members, const wchar_t* key) {
    const auto found = members.find(key);
    // The throw must not return, because the next line dereferences the iterator. The pointer
    // handed back is borrowed and stays valid while the map holds the node.
    if (found == members.end()) vek_json_generic::ThrowInvalidCastException();
    return found->second.get();
}

vek_json_generic* Optional(const Members& members, const wchar_t* key) {
    const auto found = members.find(key);
    return found == members.end() ? nullptr : found->second.get();
}

// Read in this order; the index is the platform's value.
struct PlatformKey {
    const wchar_t* key;
    PlatformEnum platform;
};
// SubInit uses each platform as an array index without a range check, so a value added here must
// stay below kPlatformCount.
constexpr PlatformKey kPlatformKeys[] = {
    {L"linux_x86", PLATFORM_LINUX_X86},
    {L"mac_osx", PLATFORM_MAC_OSX},
    {L"win32", PLATFORM_WIN32},
};

std::shared_ptr<vek_json_generic> Parse(vek_json& parser, const std::string& text) {
    // The parser takes a 32-bit length, and the cast would wrap: a text of 4294967301 bytes would
    // be read as its first 5. Null makes Init throw and ReadStamp return an empty stamp.
    if (text.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    return parser.parse(text.data(), static_cast<uint32_t>(text.size()));
}

CtrlFileStamp StampOf(const Members& rootMembers) {
    CtrlFileStamp stamp;
    if (vek_json_generic* serial = Optional(rootMembers, L"serial")) stamp.serial = serial->ToInt()->GetValue();
    if (vek_json_generic* expires = Optional(rootMembers, L"expires")) stamp.expires = expires->ToInt()->GetValue();
    return stamp;
}

}  // namespace

CtrlFileStamp CtrlFile::ReadStamp(const std::string& text) {
    vek_json parser;
    const std::shared_ptr<vek_json_generic> root = Parse(parser, text);
    // The kind is tested before the conversion, so an array or a number at the root gives an empty
    // stamp instead of a failed cast.
    if (!root || root->GetType() != VEK_JSON_OBJECT) return CtrlFileStamp();
    return StampOf(root->ToObject()->GetChildrenAsMap());
}

std::shared_ptr<ICtrlFile> CtrlFile::CreateInstance(const std::string& text) {
    // Owned with the deleter from the start, so a throwing Init still frees the object before any
    // caller could see it.
    std::unique_ptr<CtrlFile, VekDeleter::deleter> ctrlFile(new CtrlFile());
    ctrlFile->Init(text);
    return std::shared_ptr<ICtrlFile>(ctrlFile.release(), VekDeleter::deleter());
}

void CtrlFile::Init(const std::string& text) {
    vek_json parser;
    const std::shared_ptr<vek_json_generic> root = Parse(parser, text);
    if (!root) throw std::runtime_error("Unable to parse control file!  This may be a problem with the Korvid server.");

    // Read into a copy and take it over only when the whole file was read.
    CtrlFile parsed;
    const Members rootMembers = root->ToObject()->GetChildrenAsMap();
    parsed.stamp_ = StampOf(rootMembers);
    const Members channels = Required(rootMembers, L"v1")->ToObject()->GetChildrenAsMap();
    parsed.SubInit(QUALITY_DEV, Required(channels, L"dev"));
    parsed.SubInit(QUALITY_STABLE, Required(channels, L"stable"));

    // Every slot is copied, including those the text did not mention, so calling Init again resets
    // a platform that is no longer listed instead of keeping its old section.
    for (int q = 0; q < kQualityCount; ++q) {
        for (int p = 0; p < kPlatformCount; ++p) managerSections_[q][p] = parsed.managerSections_[q][p];
        launcherSections_[q] = parsed.launcherSections_[q];
    }
    stamp_ = parsed.stamp_;
}

// The "manager" object must be present but may lack any platform, whose section then stays as it
// was. "launcher" may be absent altogether, yet once present it must hold "pi".
void CtrlFile::SubInit(QualityEnum quality, vek_json_generic* channel) {
    const Members members = channel->ToObject()->GetChildrenAsMap();
    const Members manager = Required(members, L"manager")->ToObject()->GetChildrenAsMap();
    for (const PlatformKey& entry : kPlatformKeys) {
        if (vek_json_generic* section = Optional(manager, entry.key)) {
            ParseCtrlFileUpdateSection(managerSections_[quality][entry.platform], section);
        }
    }
    if (vek_json_generic* launcher = Optional(members, L"launcher")) {
        const Members launcherMembers = launcher->ToObject()->GetChildrenAsMap();
        ParseCtrlFileUpdateSection(launcherSections_[quality], Required(launcherMembers, L"pi"));
    }
}

void CtrlFile::ParseCtrlFileUpdateSection(CtrlFileUpdateSection& section, vek_json_generic* value) {
    const Members members = value->ToObject()->GetChildrenAsMap();
    vek_json_generic* ver = Required(members, L"ver");
    vek_json_generic* sha512 = Required(members, L"sha512");
    vek_json_generic* length = Required(members, L"length");
    vek_json_generic* url = Required(members, L"url");

    // Filled into a copy, so a failing member leaves the section untouched.
    CtrlFileUpdateSection parsed;
    parsed.sha512 = vekm::ToUTF8Ex(sha512->ToString()->GetValue());
    parsed.url = vekm::ToUTF8Ex(url->ToString()->GetValue());
    parsed.length = length->ToInt()->GetValue();
    const Members parts = ver->ToObject()->GetChildrenAsMap();
    parsed.major = Required(parts, L"major")->ToInt()->GetValue();
    parsed.minor = Required(parts, L"minor")->ToInt()->GetValue();
    parsed.build = Required(parts, L"build")->ToInt()->GetValue();
    section = parsed;
}

const CtrlFileUpdateSection* CtrlFile::GetManagerUpdateSection(QualityEnum quality, PlatformEnum platform) const {
    // An enum can hold a value outside its names after a cast, so both ends are checked before
    // indexing; platforms 0 to 2 pass.
    if (quality < 0 || quality >= kQualityCount || platform < 0 || platform >= kPlatformCount) {
        throw std::out_of_range("No such release channel or platform");
    }
    // Points into this object, so it must not be used after the control file is gone. A platform
    // absent from the file yields a default section, not null.
    return &managerSections_[quality][platform];
}

const CtrlFileUpdateSection* CtrlFile::GetLauncherUpdateSection(QualityEnum quality) const {
    if (quality < 0 || quality >= kQualityCount) throw std::out_of_range("No such release channel");
    return &launcherSections_[quality];
}

void CtrlFile::DeleteInstance() { delete this; }
