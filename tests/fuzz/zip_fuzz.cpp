// The zip reader on any archive, extracting into an empty folder: it either
// refuses with a runtime error or writes, and whatever it writes lies inside
// that folder. An entry anywhere else in the work folder is a finding.
//
// The reader takes a path, so the archive is a file: scripts/fuzz points the
// temporary folder at memory (TMPDIR on /dev/shm), so that no input costs a
// disk write.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "support/TempDir.h"
#include "vek/zip/VekUnzipFactory.h"
#include "vek/text/vekm_utf8.h"

namespace fs = std::filesystem;

KORVID_FUZZ_TARGET(zip) {
    // One work folder for the whole run, emptied per input: making and
    // removing a folder per input cost more than reading the archive. The
    // archive and the target folder sit two levels down, so that an entry
    // climbing out of the target lands where it can be seen.
    static korvid_test::TempDir work;
    static const std::string archive = work.file("a/b/archive.zip");
    static const std::string target = work.mkdir("a/b/out");
    std::error_code ec;
    if (!fs::is_empty(target, ec)) {
        fs::remove_all(target, ec);
        fs::create_directory(target, ec);
    }
    std::FILE* file = std::fopen(archive.c_str(), "wb");
    FuzzCheck(file);
    FuzzCheck(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    try {
        auto unzip = VekUnzipFactory::CreateInstance(vekm::FromUTF8ExW(archive));
        try {
            unzip->TestAll(nullptr);
        } catch (const std::runtime_error&) {}
        unzip->ExtractAll(vekm::FromUTF8ExW(target), nullptr);
    } catch (const std::runtime_error&) {}
    // Whatever climbs out of the target shows as an unexpected entry in one
    // of the three folders above it; looking there, not through everything
    // extracted, keeps the check as strict and far cheaper.
    const struct {
        std::string folder;
        const char* expected[2];
    } levels[] = {
        {work.path(), {"a", nullptr}},
        {work.file("a"), {"b", nullptr}},
        {work.file("a/b"), {"archive.zip", "out"}},
    };
    for (const auto& level : levels) {
        for (const auto& entry : fs::directory_iterator(level.folder)) {
            const std::string name = entry.path().filename().string();
            const bool expected = name == level.expected[0] || (level.expected[1] && name == level.expected[1]);
            if (!expected) {
                std::fprintf(stderr, "written outside the target folder: %s\n", entry.path().c_str());
                std::abort();
            }
        }
    }
    return 0;
}
