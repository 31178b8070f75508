#include <cstdlib>
#include <string>

#include "vek/streams/IBlockingStream.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/volumes/vek_drive_roots.h"

namespace {

// The kernel reports a size of 0 for the mounts table, so it is read until
// a read brings nothing rather than by its length.
std::string ReadMountsTable() {
    std::string text;
    auto stream = VekFileStreamFactory::GetInstance(std::string("/proc/self/mounts"), VEK_OPEN_READ);
    if (!stream) return text;
    char block[4096];
    for (;;) {
        const uint32_t got = stream->Read(block, sizeof block);
        if (got == 0) return text;
        text.append(block, got);
    }
}

}  // namespace

std::vector<std::wstring> drive_candidate_roots() {
    std::vector<std::wstring> roots = drive_roots_from_mounts(ReadMountsTable());
    if (const char* list = std::getenv("KORVID_DRIVE_ROOTS")) {
        for (std::wstring& root : drive_roots_from_list(list)) roots.push_back(std::move(root));
    }
    return roots;
}
