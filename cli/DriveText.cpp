/*
 * Puts a drive's details into words for the commands, allowing for a missing manifest, version or
 * policy.
 */
#include "cli/DriveText.h"

#include "cli/CliText.h"
#include "contracts/IVersion.h"

std::string DriveText::BoardSoftware(const DriveInfo& drive) {
    if (!drive.manifest || !drive.manifest->GetVersion()) return "unknown";
    return drive.manifest->GetVersion()->GetString();
}

std::string DriveText::StartupDisc(const DriveInfo& drive) {
    return drive.policy ? CliText::Utf8(drive.policy->GetDefaultImageName()) : std::string();
}

// Gives null where BoardSoftware says "unknown", so readers need not recognize a word.
Json::Node DriveText::BoardSoftwareJson(const DriveInfo& drive) {
    if (!drive.manifest || !drive.manifest->GetVersion()) return Json::Null();
    return Json::Text(drive.manifest->GetVersion()->GetString());
}
