// The zip reader on any archive, extracting into a fresh folder: it either
// refuses with a runtime error or writes, and whatever it writes lies inside
// that folder. An entry anywhere else in the work folder is a finding.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "support/TempDir.h"
#include "vek/zip/VekUnzipFactory.h"
#include "vek/text/vekm_utf8.h"

namespace fs = std::filesystem;

KORVID_FUZZ_TARGET(zip) {
    // The archive and the target folder sit two levels down, so that an
    // entry climbing out of the target lands where it can be seen.
    korvid_test::TempDir work;
    const std::string archive = work.file("a/b/archive.zip");
    const std::string target = work.mkdir("a/b/out");
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto unzip = VekUnzipFactory::CreateInstance(vekm::FromUTF8ExW(archive));
        try {
            unzip->TestAll(nullptr);
        } catch (const std::runtime_error&) {}
        unzip->ExtractAll(vekm::FromUTF8ExW(target), nullptr);
    } catch (const std::runtime_error&) {}
    const fs::path inside = fs::path(target);
    for (const auto& entry : fs::recursive_directory_iterator(work.path())) {
        const fs::path path = entry.path();
        if (path == fs::path(archive)) continue;
        // Compared by path segment: a member named "..rvid" is a file in the
        // target folder, not a step out of it.
        const fs::path relative = path.lexically_relative(inside);
        const bool underTarget = !relative.empty() && *relative.begin() != "..";
        const bool onTheWay = path == fs::path(work.file("a")) || path == fs::path(work.file("a/b"));
        if (!underTarget && !onTheWay) {
            std::fprintf(stderr, "written outside the target folder: %s\n", path.c_str());
            std::abort();
        }
    }
    return 0;
}
