// Replays committed inputs through the fuzz targets, as an ordinary test:
//   fuzz_replay <target> <file or folder>...
// Every file of a folder is one input. A target that crashes or aborts on an
// input fails the test; the input's path is printed first, so the failing
// one is named.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

std::map<std::string, FuzzEntry>& Targets() {
    static std::map<std::string, FuzzEntry> targets;
    return targets;
}

std::vector<uint8_t> ReadInput(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool RegisterFuzzTarget(const char* name, FuzzEntry entry) {
    Targets()[name] = entry;
    return true;
}

int main(int argc, char** argv) {
    if (argc < 3 || !Targets().count(argv[1])) {
        std::cerr << "usage: fuzz_replay <target> <file or folder>...\ntargets:";
        for (const auto& target : Targets()) std::cerr << ' ' << target.first;
        std::cerr << '\n';
        return 2;
    }
    const FuzzEntry entry = Targets()[argv[1]];
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& file : std::filesystem::directory_iterator(path)) {
                if (file.is_regular_file()) inputs.push_back(file.path());
            }
        } else {
            inputs.push_back(path);
        }
    }
    if (inputs.empty()) {
        std::cerr << "no inputs\n";
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        std::cout << path.string() << std::endl;
        const std::vector<uint8_t> data = ReadInput(path);
        entry(data.data(), data.size());
    }
    std::cout << inputs.size() << " inputs replayed through " << argv[1] << std::endl;
    return 0;
}
