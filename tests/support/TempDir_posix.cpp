/*
 * Makes the folder with mkdtemp, which picks an unused name and creates it in one step.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace korvid_test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "korvid-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

}  // namespace korvid_test
