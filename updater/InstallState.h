#pragma once
// One archive extraction: the manager update into the cache folder, or the
// launcher archive onto one Korvid drive.
#include <cstdint>
#include <string>

enum InstallStateValue : int32_t {
    INSTALL_PENDING = 0,  // to be extracted
    INSTALL_EXTRACTED = 1,
    INSTALL_FAILED = 2,
};

struct InstallState {
    std::wstring archivePath;
    std::wstring targetFolder;
    int32_t state = INSTALL_PENDING;
};
