// On POSIX the per-user data folder is the XDG one: $XDG_DATA_HOME, or
// $HOME/.local/share when that is unset. Relative values are ignored, as the
// XDG rules ask, since they would depend on the current folder.
#include "vek/files/vek_userdata.h"

#include <cstdlib>

#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"

namespace {

bool IsAbsolute(const char* value) { return value && value[0] == '/'; }

bool UserDataRoot(std::string& root) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(xdg)) {
        root = xdg;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (!IsAbsolute(home)) return false;
    root = home;
    if (root.back() != '/') root += '/';
    root += ".local/share";
    return true;
}

// Creates each missing folder along the path.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!vek_mkdir(path.substr(0, slash))) return false;
    }
    return vek_mkdir(path);
}

}  // namespace

namespace vekm {

bool create_user_data_folder(std::string& path, const std::string& name) {
    std::string root;
    if (!UserDataRoot(root)) return false;
    if (root.back() != '/') root += '/';
    path = root + name;
    return MakeFolders(path);
}

bool create_user_data_folder(std::wstring& path, const std::wstring& name) {
    std::string narrow;
    const bool ok = create_user_data_folder(narrow, str_conv(name));
    path = ok ? str_conv(narrow) : std::wstring();
    return ok;
}

}  // namespace vekm
