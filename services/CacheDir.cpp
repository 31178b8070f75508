#include "services/CacheDir.h"

#include <stdexcept>

#include "vek/files/vek_userdata.h"

std::wstring CacheDir::GetCacheDir() {
    std::wstring path;
    // An empty path also means the data folder's name could not be held in a
    // wide string; handing that on would put the cache in the current folder.
    if (!vekm::create_user_data_folder(path, L"KorvidCache") || path.empty()) {
        throw std::runtime_error("Could not create Korvid cache folder");
    }
    return path;
}
