#include "services/CacheDir.h"

#include <stdexcept>

#include "vek/files/vek_userdata.h"
#include "vek/text/vekm_utf8.h"

std::wstring CacheDir::GetCacheDir() {
    std::string narrow;
    // The folder is named in the message whenever the platform named one, so
    // that the user knows where to look.
    if (!vekm::create_user_data_folder(narrow, "KorvidCache")) {
        if (narrow.empty()) {
            throw std::runtime_error(
                "Could not create Korvid cache folder: this user has no data folder (HOME or XDG_DATA_HOME on "
                "Linux, APPDATA on Windows, names none)");
        }
        throw std::runtime_error("Could not create Korvid cache folder " + narrow +
                                 ": it or a folder above it cannot be made there (a file in the way, no permission, "
                                 "or a read-only or full disk)");
    }
    // An empty path also means the data folder's name could not be held in a
    // wide string; handing that on would put the cache in the current folder.
    const std::wstring path = vekm::str_conv(narrow);
    if (path.empty()) {
        throw std::runtime_error("Could not create Korvid cache folder: its name is not valid text");
    }
    return path;
}
