#pragma once
// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes away.
#include <string>

namespace korvid_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Path of the folder, without a trailing "/".
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;

    // Creates the parent folders of `relative` and writes `bytes` to it.
    std::string write(const std::string& relative, const std::string& bytes) const;
    // Creates the folder `relative` and its parents.
    std::string mkdir(const std::string& relative) const;

private:
    std::string path_;
};

// Whole contents of a file; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool PathExists(const std::string& path);

}  // namespace korvid_test
