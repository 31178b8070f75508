// Disc image identification against plain stat: a folder of 500 sparse
// images of 3 GB each (an ID blob, one frame blob spanning the rest, the
// index at the end, as in a real image) is listed and every image is
// identified; the reference is stat on the same files. Identification reads
// the header, the index and the ID blob only, so the ratio must stay a small
// constant whatever the images' size; it is also measured on 3 MB images
// to show that.
//
// Usage: disc_scan_bench [folder]   (default: a new folder under /tmp)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "vek/files/VekFileFinderFactory.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/threads/VekThreadMutex.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_utf8.h"
#include "worker/DiscImageScanner.h"

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 500;
constexpr int kRounds = 15;
constexpr uint64_t kLargeImage = 3000000000ull;
constexpr uint64_t kSmallImage = 3000000ull;

void PutU32(std::string& out, uint32_t value) {
    char bytes[4];
    vekm::write_lile32(bytes, value);
    out.append(bytes, 4);
}

void PutU64(std::string& out, uint64_t value) {
    char bytes[8];
    vekm::write_lile64(bytes, value);
    out.append(bytes, 8);
}

std::string Md5Bytes(const std::string& payload) {
    std::string digest;
    vekm::hex2bin(vekm::compute_md5(payload.data(), payload.size()), digest);
    return digest;
}

// Header, ID blob and the frame blob's header are written; the frame payload
// is a hole; the index ends the file at exactly `length` bytes. The frame's
// and the file's digests are not filled in: identification never reads them.
bool WriteSparseImage(const std::string& path, uint64_t length, int number) {
    const std::string id = "2LDI{\"d_id\": \"" + std::to_string(number % 40) + "\", \"p_ids\": [\"1\", \"2\"]}";
    const uint64_t frameStart = 36 + 32 + id.size();
    const uint64_t indexOffset = length - 16;
    const uint64_t frameLength = indexOffset - frameStart - 32;

    std::string head = "1CON" + std::string(16, '\0');
    PutU64(head, 2);
    PutU64(head, indexOffset);
    PutU64(head, id.size());
    head += Md5Bytes(id);
    PutU32(head, 0);
    PutU32(head, DiscImageScanner::kIdBlobId);
    head += id;
    PutU64(head, frameLength);
    head += std::string(16, '\0');
    PutU32(head, 0);
    PutU32(head, 1);
    std::string index;
    PutU64(index, 36);
    PutU64(index, frameStart);

    auto file = VekFileStreamFactory::GetInstance(path, VEK_OPEN_WRITE);
    return file && file->Write(head.data(), uint32_t(head.size())) == head.size() &&
           file->Seek(int64_t(indexOffset), VEK_SEEK_START) &&
           file->Write(index.data(), uint32_t(index.size())) == index.size();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Result {
    double scan;
    double stat;
};

Result Measure(const std::string& folder, const std::vector<std::string>& paths) {
    auto mutex = VekThreadMutex::GetInstance();
    const std::map<uint32_t, std::string> names = {{1, "Dragon's Lair"}, {2, "PR-7820"}};
    // Each name lookup takes a mutex, as the worker's does.
    auto lookup = [&](uint32_t id) {
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex.get());
        auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    };

    std::vector<double> scans;
    std::vector<double> stats;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        size_t identified = 0;
        auto finder = VekFileFinderFactory::CreateInstance();
        const std::wstring wideFolder = vekm::FromUTF8ExW(folder);
        for (auto entry = finder->StartFileFind(wideFolder); entry; entry = finder->NextFileFind()) {
            DiscInfo info = DiscImageScanner::Scan(wideFolder + L"/" + entry->GetName(), lookup, lookup);
            identified += !info.playerNames.empty();
        }
        scans.push_back(Seconds(start));
        if (identified != paths.size()) {
            std::fprintf(stderr, "identified %zu of %zu images\n", identified, paths.size());
            std::exit(1);
        }

        start = std::chrono::steady_clock::now();
        size_t found = 0;
        for (const std::string& path : paths) {
            struct stat info;
            found += ::stat(path.c_str(), &info) == 0;
        }
        stats.push_back(Seconds(start));
        if (found != paths.size()) std::exit(1);
    }
    // The fastest round of each: on a busy machine the others measure the
    // machine's load rather than the work.
    return {*std::min_element(scans.begin(), scans.end()), *std::min_element(stats.begin(), stats.end())};
}

bool Run(const std::string& folder, uint64_t imageLength, const char* label) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < kImages; ++i) {
        const std::string path = folder + "/image" + std::to_string(i) + ".ldimg";
        if (!WriteSparseImage(path, imageLength, i)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        if (i == 0) {
            struct stat info;
            // A file system without holes would need the full size on disk.
            if (::stat(path.c_str(), &info) != 0 || uint64_t(info.st_blocks) * 512 > 1048576) {
                std::fprintf(stderr, "%s does not keep files sparse\n", folder.c_str());
                return false;
            }
        }
        paths.push_back(path);
    }
    const Result r = Measure(folder, paths);
    std::printf("%s: %d images, identify %.2f ms, stat %.3f ms, ratio %.1f\n", label, kImages, r.scan * 1e3,
                r.stat * 1e3, r.scan / r.stat);
    fs::remove_all(folder);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base;
    if (argc > 1) {
        base = argv[1];
    } else {
        std::string pattern = (fs::temp_directory_path() / "korvid-disc-scan-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        base = pattern;
    }
    const bool ok =
        Run(base + "/large", kLargeImage, "3 GB images") && Run(base + "/small", kSmallImage, "3 MB images");
    fs::remove_all(base);
    return ok ? 0 : 1;
}
