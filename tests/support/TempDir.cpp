#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korvid_test {

// The constructor is in TempDir_posix.cpp and TempDir_win.cpp.
//
// Paths are UTF-8, as the program's narrow paths are on every platform;
// u8path says so to the standard library, which on Windows would otherwise
// read them in the ANSI code page.

TempDir::~TempDir() {
    std::error_code ec;
    // Tests make folders read-only to provoke failures; give the rights back
    // so that the clean-up can remove everything.
    for (auto it = fs::recursive_directory_iterator(fs::u8path(path_), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(fs::u8path(path_), ec);
}

std::string TempDir::file(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    std::string p = file(relative);
    fs::create_directories(fs::u8path(p).parent_path());
    std::ofstream out(fs::u8path(p), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TempDir::mkdir(const std::string& relative) const {
    std::string p = file(relative);
    fs::create_directories(fs::u8path(p));
    return p;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::u8path(path), ec));
}

}  // namespace korvid_test
