#pragma once
// What the worker knows of one Korvid drive. Copies share the manifest and
// the policy objects: the window edits the policy of a copy and the worker
// writes that same object to the drive.
#include <list>
#include <memory>
#include <string>

#include "policy/IPolicy.h"
#include "contracts/IManifest.h"
#include "contracts/DiscInfo.h"

struct DriveInfo {
    // The drive's root as found, ending with a separator ("/media/usb/").
    std::wstring rootPath;
    // The identified images, in the order the folder listing gave them.
    std::list<DiscInfo> discImages;
    // The firmware manifest; empty when the file is missing or unreadable.
    std::shared_ptr<IManifest> manifest;
    // The drive's policy, normalised against discImages.
    std::shared_ptr<IPolicy> policy;
    // The policy text as last read from or written to the drive. The policy
    // has unsaved changes exactly when its SerializeToJson() differs.
    std::string savedPolicyText;
};
