// Zip extraction against the real `unzip`: the same archive, made by the
// `zip` tool as a publisher would make it, is extracted by both into fresh
// folders, and the result is our speed as a share of unzip's (1.0: as fast;
// the goal is at least 0.8). Two archives: many small files in folders (as a
// launcher archive is), and a few large ones. unzip's time includes starting
// the program, a millisecond or two, which favours us only slightly.
//
// Each is measured into a new folder and again over the files it made. Over
// existing files the two differ by design: unzip deletes each file and makes
// a new one, while we empty the file and write it again, so that the file
// stays the same file (its sharing lock keeps working) and a failure leaves
// it cut short rather than gone. On ext4 emptying a
// file that held data makes its close start writing it out (the file
// system's guard for rewritten files), which costs small files most; on the
// FAT drives that boards use there is no such cost.
//
// Usage: unzip_bench [folder]   (default: a new folder under /tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vek/zip/VekUnzip.h"
#include "vek/process/vek_process.h"
#include "vek/text/vekm_utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 7;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Run(const std::vector<std::string>& arguments) {
    vek_process_handle child = nullptr;
    uint32_t code = 1;
    return spawn_executable(arguments, &child) && wait_executable(child, &code, VEK_WAIT_INFINITE) == 1 && code == 0;
}

// Text that compresses about as well as program files do, without repeating.
std::string Content(size_t size, uint32_t seed) {
    std::string s;
    s.reserve(size + 32);
    uint32_t x = seed * 2654435761u + 1;
    while (s.size() < size) {
        x = x * 1664525u + 1013904223u;
        s += "entry " + std::to_string(x >> 8) + (x & 1 ? " data\n" : " value\n");
    }
    s.resize(size);
    return s;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct Times {
    double ours;
    double unzip;
};

// The fastest round of each: on a busy machine the others measure the load.
// Into fresh folders, or over the files of the previous round (an update
// replacing what a drive holds).
bool Measure(const std::string& archive, const std::string& base, bool fresh, Times& best) {
    std::vector<double> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        const std::string ourFolder = base + "/ours", theirFolder = base + "/theirs";
        if (fresh) {
            fs::remove_all(ourFolder);
            fs::remove_all(theirFolder);
        }

        auto start = std::chrono::steady_clock::now();
        try {
            VekUnzip::CreateInstance(vekm::str_conv(archive))->ExtractAll(vekm::str_conv(ourFolder), nullptr);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "extraction failed: %s\n", e.what());
            return false;
        }
        ours.push_back(Seconds(start));

        start = std::chrono::steady_clock::now();
        if (!Run({"/usr/bin/unzip", "-o", "-q", archive, "-d", theirFolder})) {
            std::fprintf(stderr, "unzip failed\n");
            return false;
        }
        theirs.push_back(Seconds(start));
    }
    best = {*std::min_element(ours.begin(), ours.end()), *std::min_element(theirs.begin(), theirs.end())};
    return true;
}

bool Bench(const std::string& base, const char* label, int files, size_t size) {
    const std::string source = base + "/source";
    fs::remove_all(base);
    for (int i = 0; i < files; ++i) {
        const fs::path path = fs::path(source) / ("folder" + std::to_string(i % 23)) / ("file" + std::to_string(i));
        if (!WriteFile(path, Content(size + (i % 7) * (size / 8), i))) return false;
    }
    const std::string archive = base + "/archive.zip";
    if (!Run({"/bin/sh", "-c", "cd \"$1\" && exec /usr/bin/zip -q -r \"$2\" .", "sh", source, archive})) {
        std::fprintf(stderr, "zip failed\n");
        return false;
    }
    for (bool fresh : {true, false}) {
        Times t{};
        if (!Measure(archive, base, fresh, t)) return false;
        std::printf("%s, %s: %d files, ours %.1f ms, unzip %.1f ms, speed %.2f of unzip\n", label,
                    fresh ? "new folder" : "over the same files", files, t.ours * 1e3, t.unzip * 1e3, t.unzip / t.ours);
    }
    fs::remove_all(base);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base;
    if (argc > 1) {
        base = argv[1];
    } else {
        std::string pattern = (fs::temp_directory_path() / "korvid-unzip-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        base = pattern;
    }
    const bool ok =
        Bench(base + "/small", "small files", 1100, 2000) && Bench(base + "/large", "large files", 4, 24u << 20);
    fs::remove_all(base);
    return ok ? 0 : 1;
}
