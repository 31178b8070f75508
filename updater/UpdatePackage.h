#pragma once
// What the updater keeps up to date. The values key the updater state's
// downloads, so they never change.

enum UpdatePackage : int {
    UPDATE_PACKAGE_MANAGER = 0,   // the manager itself
    UPDATE_PACKAGE_LAUNCHER = 1,  // the launcher archive put onto Korvid drives
};
