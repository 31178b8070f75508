/*
 * Narrows both drive listings to the roots in roots_; the match is exact, so those must be spelled
 * as the worker spells them, final separator included.
 */
#include "cli/DriveFilterWorker.h"

DriveRootSet DriveFilterWorker::EnumerateKorvidDriveRootPaths() {
    DriveRootSet roots;
    for (const std::wstring& root : worker_->EnumerateKorvidDriveRootPaths()) {
        if (roots_.count(root)) roots.insert(root);
    }
    return roots;
}

DriveInfoMap DriveFilterWorker::EnumerateKorvidDriveInfo() {
    DriveInfoMap drives;
    for (auto& drive : worker_->EnumerateKorvidDriveInfo()) {
        if (roots_.count(drive.first)) drives.insert(drive);
    }
    return drives;
}
