// make-demo-drive FOLDER: makes FOLDER look like a Korvid USB drive with
// five disc images, for trying the manager without a real drive:
//
//   KORVID_DRIVE_ROOTS=FOLDER korvid-manager
//
// The images carry only their ID blob and a small frame blob. Two of them
// are named by their length, as licensed images are, and are stretched to
// that length as sparse files: they take a few bytes of disk, not gigabytes
// (on file systems without sparse files, such as FAT, they take it all).
// One is named from the numbers of an older ID blob. The last two carry only
// disc and player numbers, which the disc database names: serve the demo
// database in tools/demo-discdb/ (see the README) to see their names.
#include <cstdint>
#include <cstdio>
#include <utility>
#include <exception>
#include <stdexcept>
#include <string>

#include "vek/VekContainerFactory.h"
#include "vek/VekFileIO.h"
#include "vek/VekFileStreamFactory.h"
#include "vek/vekm_bytes.h"

namespace {

constexpr uint32_t kIdBlob = 240;
constexpr uint32_t kFrameBlob = 1;
constexpr uint64_t kDragonsLairLength = 3276790593ull;
constexpr uint64_t kSpaceAceLength = 3803296516ull;

void Require(bool ok, const std::string& what)
{
    if (!ok) throw std::runtime_error(what);
}

void WriteImage(const std::string& path, const std::string& idPayload)
{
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

std::string OlderIdPayload(uint32_t first, uint32_t second)
{
    std::string payload = "1LDI";
    for (uint32_t value : {first, second, uint32_t(0)}) {
        char bytes[4];
        vekm::write_lile32(bytes, value);
        payload.append(bytes, 4);
    }
    return payload;
}

// A current ID blob: the disc's number and its players' numbers, as text.
std::string DatabaseIdPayload(const std::string& discId, const std::string& playerIds)
{
    return "2LDI{\"d_id\": \"" + discId + "\", \"p_ids\": [" + playerIds + "]}";
}

void Stretch(const std::string& path, uint64_t length)
{
    VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE)->Truncate(length);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    try {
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-demo-drive: %s\n", e.what());
        return 1;
    }
    std::printf("%s is a Korvid drive with five disc images; try:\n  KORVID_DRIVE_ROOTS=%s korvid-manager\n",
                root.c_str(), root.c_str());
    return 0;
}
