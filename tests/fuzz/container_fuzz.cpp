// The container reader and disc identification on any file: nothing but
// refusals by result (the container) or by the documented runtime errors
// (identification), and nothing read or allocated beyond what the file holds.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "support/TempDir.h"
#include "vek/container/VekContainerFactory.h"
#include "vek/streams/VekMemoryStream.h"
#include "vek/text/vekm_utf8.h"
#include "worker/DiscImageScanner.h"

namespace {

void ReadEveryBlob(const uint8_t* data, size_t size) {
    auto stream = VekMemStreamFactory::CreateInstance(data, static_cast<uint32_t>(size));
    auto container = VekContainerFactory::CreateInstance(stream.get(), false);
    FuzzCheck(container);
    if (!container->ReadHeader()) return;
    // Every index entry lies in the file.
    FuzzCheck(container->GetBlobCount() <= size / 8);
    // A small block: the default (4 MiB, zeroed per call) cost the target
    // nearly all of its time without reaching any more of the reader.
    container->VerifyContainer(nullptr, 4096);
    if (!container->JumpToBlob(0)) return;
    std::vector<uint8_t> block(4096);
    uint32_t id = 0;
    while (container->StartReadBlob(id)) {
        uint64_t total = 0;
        for (;;) {
            const uint32_t got = container->ReadFromBlob(block.data(), static_cast<uint32_t>(block.size()));
            if (got == 0) break;
            total += got;
        }
        FuzzCheck(total <= container->GetCurBlobSizebytes());
        FuzzCheck(total <= size);
        if (total != container->GetCurBlobSizebytes()) break;  // cut short: the blob cannot end
        container->EndReadBlob();
    }
}

// The scanner opens a path: the image is a file in the temporary folder,
// which scripts/fuzz puts in memory (TMPDIR on /dev/shm).
void Identify(const uint8_t* data, size_t size) {
    static korvid_test::TempDir dir;
    const std::string path = dir.file("image.ldimg");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FuzzCheck(file);
    FuzzCheck(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    try {
        const DiscInfo info = DiscImageScanner::Scan(
            vekm::FromUTF8ExW(path), [](uint32_t) { return std::string("disc"); },
            [](uint32_t) { return std::string("player"); });
        FuzzCheck(info.fileName == L"image.ldimg");
    } catch (const std::runtime_error&) {}
}

}  // namespace

KORVID_FUZZ_TARGET(container) {
    ReadEveryBlob(data, size);
    Identify(data, size);
    return 0;
}
