// make-demo-drive [--images N] [--long-names] FOLDER: makes FOLDER look like
// a Korvid USB drive with five disc images, for trying the manager without
// a real drive:
//
//   KORVID_DRIVE_ROOTS=FOLDER scripts/run
//
// --images N adds older images until the drive holds N (for trying the
// window with large drives); --long-names gives those added images file
// names far longer than the table's columns.
//
// The images carry only their ID blob and a small frame blob. Two of them
// are named by their length, as licensed images are, and are stretched to
// that length as sparse files: they take a few bytes of disk, not gigabytes
// (on file systems without sparse files, such as FAT, they take it all).
// One is named from the numbers of an older ID blob. Two carry only disc and
// player numbers, which the disc database names: serve the demo database in
// tools/demo-discdb/ (see the README) to see their names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "tools/DemoDrive.h"

namespace {

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--images N] [--long-names] FOLDER\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    size_t images = 5;
    bool longNames = false;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--images") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long count = std::strtoul(argv[++i], &end, 10);
            if (!end || *end != '\0' || count > 100000) return Usage(argv[0]);
            images = count;
        } else if (std::strcmp(argv[i], "--long-names") == 0) {
            longNames = true;
        } else if (root.empty() && argv[i][0] != '-') {
            root = argv[i];
        } else {
            return Usage(argv[0]);
        }
    }
    if (root.empty()) return Usage(argv[0]);
    try {
        demo_drive::Make(root, images, longNames);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-demo-drive: %s\n", e.what());
        return 1;
    }
    std::printf(
        "%s is a Korvid drive with %zu disc images; from the source folder, try:\n"
        "  KORVID_DRIVE_ROOTS=%s scripts/run\n",
        root.c_str(), images < 5 ? size_t(5) : images, root.c_str());
    return 0;
}
