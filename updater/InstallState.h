#pragma once
// One archive extraction: the manager update into the cache folder, or the
// launcher archive onto one Korvid drive. The extraction itself runs on a
// background job (ArchiveInstall over BackgroundJob) that the record owns
// while it runs.
#include <cstdint>
#include <memory>
#include <string>

#include "updater/BackgroundJob.h"

enum InstallStateValue : int32_t {
    INSTALL_PENDING = 0,  // to be extracted
    INSTALL_EXTRACTED = 1,
    INSTALL_FAILED = 2,
};

struct InstallState {
    std::wstring archivePath;
    std::wstring targetFolder;
    int32_t state = INSTALL_PENDING;
    // A drive's new manifest, written last; empty for the manager's update.
    std::string manifestText;
    // The target folder holds this update alone and is emptied first.
    bool freshFolder = false;
    // Running or finished, until the record's next step takes its result.
    std::shared_ptr<BackgroundJob> job;
};
