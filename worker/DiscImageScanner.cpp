#include "worker/DiscImageScanner.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "vek/streams/IBlockingStream.h"
#include "vek/container/VekContainerFactory.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/numstr.h"
#include "vek/json/vek_json.h"
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "worker/CachedReadStream.h"

namespace {

constexpr uint32_t kVersion1Tag = 0x49444C31;  // "1LDI"
constexpr uint32_t kVersion2Tag = 0x49444C32;  // "2LDI"

[[noreturn]] void Fail(const char* message) { throw std::runtime_error(message); }

uint32_t ReadIdNumber(vek_json_generic* node) { return numstr::ToUint32(vekm::ToUTF8Ex(node->ToString()->GetValue())); }

void ReadVersion1(IVekContainer& container, DiscInfo& info) {
    uint8_t numbers[12];
    if (container.ReadFromBlob(numbers, sizeof numbers) != sizeof numbers) Fail("read version 1 ID contents failed");
    const unsigned int first = vekm::read_lile32(numbers);
    const unsigned int second = vekm::read_lile32(numbers + 4);
    info.discName = "Older " + numstr::ToStr(first) + "x" + numstr::ToStr(second) + " disc";
}

void NameFromJson(const std::shared_ptr<vek_json_generic>& root, const DiscImageScanner::NameLookup& discName,
                  const DiscImageScanner::NameLookup& playerName, DiscInfo& info) {
    auto members = root->ToObject()->GetChildrenAsMap();
    auto disc = members.find(L"d_id");
    if (disc != members.end()) info.discName = discName(ReadIdNumber(disc->second.get()));
    auto players = members.find(L"p_ids");
    if (players != members.end()) {
        for (const auto& element : players->second->ToArray()->GetChildren()) {
            info.playerNames.push_back(playerName(ReadIdNumber(element.get())));
        }
    }
}

void ReadVersion2(IBlockingStream& stream, IVekContainer& container, const DiscImageScanner::NameLookup& discName,
                  const DiscImageScanner::NameLookup& playerName, DiscInfo& info) {
    const uint64_t blobLength = container.GetCurBlobSizebytes();
    const uint64_t remaining = blobLength >= 4 ? blobLength - 4 : 0;
    // ID blobs are short; a damaged or hostile length claiming the whole
    // image is refused before the buffer is made, so memory stays bounded by
    // the bound rather than by the image.
    if (remaining > DiscImageScanner::kMaxIdJsonBytes || remaining > stream.GetLength()) {
        Fail("unexpected error reading JSON data");
    }
    std::vector<char> text(static_cast<size_t>(remaining));
    if (container.ReadFromBlob(text.data(), uint32_t(remaining)) != remaining) {
        Fail("unexpected error reading JSON data");
    }

    vek_json json;
    auto root = json.parse(text.data(), uint32_t(text.size()));
    if (root) {
        NameFromJson(root, discName, playerName, info);
        return;
    }
    const uint64_t fileLength = stream.GetLength();
    if (fileLength == DiscImageScanner::kDragonsLairLicensedLength) {
        info.discName = "Dragon's Lair (licensed)";
        info.playerNames = {"N/A"};
    } else if (fileLength == DiscImageScanner::kSpaceAceLicensedLength) {
        info.discName = "Space Ace (licensed)";
        info.playerNames = {"N/A"};
    } else {
        throw std::runtime_error(
            "Unable to parse header.  This could be because the image is encrypted and cannot be decrypted.  "
            "Error msg: " +
            json.get_last_error_msg());
    }
}

}  // namespace

DiscInfo DiscImageScanner::Scan(const std::wstring& path, const NameLookup& discName, const NameLookup& playerName) {
    auto file = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
    // The container reads its header, index and first blob field by field:
    // through whole blocks, an image costs a few reads instead of a seek and
    // a read (and a length query) per field.
    CachedReadStream cached(file.get());
    IBlockingStream* stream = &cached;
    auto container = VekContainerFactory::CreateInstance(stream, false);
    if (!container) Fail("Unable to create container");
    if (!container->ReadHeader()) Fail("container header could not be read");
    uint32_t blobId = 0;
    if (!container->StartReadBlob(blobId)) Fail("start read failed");
    if (blobId != kIdBlobId) Fail("unexpected header ID");

    uint8_t tag[4];
    if (container->ReadFromBlob(tag, sizeof tag) != sizeof tag) Fail("read version ID blob failed");
    DiscInfo info;
    switch (vekm::read_lile32(tag)) {
        case kVersion1Tag: ReadVersion1(*container, info); break;
        case kVersion2Tag: ReadVersion2(*stream, *container, discName, playerName, info); break;
        default: Fail("version ID unknown");
    }
    // The ID blob is left open on purpose: its digest is not checked and the
    // rest of the image is never read.
    info.fileName = vekm::get_file_from_path(path);
    return info;
}
