// The parts of the file functions (vek_file.h) that are alike on every
// platform; the system calls are in vek_file_posix.cpp and vek_file_win.cpp.
#include "vek/files/vek_file.h"

#include "vek/files/vek_file_names.h"

// A file exists when it can be opened for reading: a folder, or a file the
// user may not read, does not count.
bool vek_file_exists(const std::string& path) {
    vek_io* io = vek_open(path, VEK_OPEN_READ);
    vek_close(io);
    return io != nullptr;
}

bool vek_file_exists(const std::wstring& path) {
    vek_io* io = vek_open(path, VEK_OPEN_READ);
    vek_close(io);
    return io != nullptr;
}

namespace vek_file_names {

bool Split(const std::string& relative, std::vector<std::string>& names) {
    if (relative.find('\0') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('/', start);
        std::string name = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name == "..") return false;
        if (!name.empty() && name != ".") names.push_back(std::move(name));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace vek_file_names
