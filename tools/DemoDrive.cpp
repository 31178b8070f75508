#include "tools/DemoDrive.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "vek/container/VekContainerFactory.h"
#include "vek/files/VekFileIO.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_bytes.h"

namespace {

constexpr uint32_t kIdBlob = 240;
constexpr uint32_t kFrameBlob = 1;
constexpr uint64_t kDragonsLairLength = 3276790593ull;
constexpr uint64_t kSpaceAceLength = 3803296516ull;
constexpr size_t kBaseImages = 5;

void Require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

void WriteImage(const std::string& path, const std::string& idPayload) {
    // A fresh file: a longer one left from an earlier run would stay long.
    if (VekFileIO::FileExists(path)) VekFileIO::Delete(path);
    auto stream = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READWRITE);
    auto container = VekContainerFactory::CreateInstance(stream.get(), false);
    const std::string frame(64, '\0');
    Require(container->WriteHeader(), "cannot start " + path);
    for (const auto& blob : {std::make_pair(kIdBlob, idPayload), std::make_pair(kFrameBlob, frame)}) {
        Require(container->StartWriteBlob(blob.first), "cannot write " + path);
        Require(container->WriteToBlob(blob.second.data(), uint32_t(blob.second.size())) == blob.second.size(),
                "cannot write " + path);
        Require(container->EndWriteBlob(), "cannot write " + path);
    }
    Require(container->Close(nullptr, 0), "cannot finish " + path);
}

// An ID blob whose text is not JSON, as in an encrypted licensed image.
std::string LicensedIdPayload() { return "2LDI" + std::string("\x8f\x13\xa7\x55 sealed", 11); }

std::string OlderIdPayload(uint32_t first, uint32_t second) {
    std::string payload = "1LDI";
    for (uint32_t value : {first, second, uint32_t(0)}) {
        char bytes[4];
        vekm::write_lile32(bytes, value);
        payload.append(bytes, 4);
    }
    return payload;
}

// A current ID blob: the disc's number and its players' numbers, as text,
// which only the disc database turns into names.
std::string DatabaseIdPayload(const std::string& discId, const std::string& playerIds) {
    return "2LDI{\"d_id\": \"" + discId + "\", \"p_ids\": [" + playerIds + "]}";
}

void Stretch(const std::string& path, uint64_t length) {
    VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE)->Truncate(length);
}

// The file name of added image `index`: numbered so that a listing shows
// them in a predictable order, padded out to well past a column's width.
std::string AddedImageName(size_t index, bool longName) {
    char number[16];
    std::snprintf(number, sizeof number, "%05zu", index);
    std::string name = std::string("older_disc_") + number;
    if (longName) {
        name +=
            "_with_a_file_name_much_longer_than_any_column_of_the_disc_table_can_show_at_once"
            "_so_that_it_has_to_be_shortened";
    }
    return name + ".ldimg";
}

}  // namespace

void demo_drive::Make(const std::string& root, size_t images, bool longNames) {
    VekFileIO::MkDir(root);
    VekFileIO::MkDir(root + "/korvid");
    VekFileIO::MkDir(root + "/disc");
    const std::string disc = root + "/disc/";
    WriteImage(disc + "dragons_lair.ldimg", LicensedIdPayload());
    Stretch(disc + "dragons_lair.ldimg", kDragonsLairLength);
    WriteImage(disc + "space_ace.ldimg", LicensedIdPayload());
    Stretch(disc + "space_ace.ldimg", kSpaceAceLength);
    WriteImage(disc + "older_disc.ldimg", OlderIdPayload(640, 480));
    // Numbers known to tools/demo-discdb/ldimage/*.php.
    WriteImage(disc + "starfall_pursuit.ldimg", DatabaseIdPayload("7", "\"1\", \"3\""));
    WriteImage(disc + "harbor_run.ldimg", DatabaseIdPayload("12", "\"2\""));
    for (size_t index = kBaseImages + 1; index <= images; ++index) {
        WriteImage(disc + AddedImageName(index, longNames),
                   OlderIdPayload(uint32_t(320 + index), uint32_t(200 + index % 100)));
    }
}
