#pragma once
// The per-user cache folder shared by the settings, the signed downloads and
// the updater's files: "KorvidCache" in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share, on this platform).
// Reads the environment: call it while no other thread changes it.
#include <string>

class CacheDir {
public:
    // The folder, created with its parents if missing; no trailing
    // separator. Throws std::runtime_error "Could not create Korvid cache
    // folder" when there is no data folder or it cannot be created.
    static std::wstring GetCacheDir();
};
