#pragma once
// How drives and images read in the results, shared by the commands that
// show them.
#include <string>

#include "cli/Json.h"
#include "contracts/DriveInfo.h"

class DriveText {
public:
    // "v1.2.3", or "unknown" for a drive without a readable manifest.
    static std::string BoardSoftware(const DriveInfo& drive);
    // The file name of the disc the board loads at start; empty for none.
    static std::string StartupDisc(const DriveInfo& drive);
    static Json::Node BoardSoftwareJson(const DriveInfo& drive);
};
