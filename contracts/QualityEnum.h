#pragma once
// Release channel. The values are stored by the settings and index the
// control file's channels, so they never change.

enum QualityEnum : int {
    QUALITY_DEV = 0,     // development builds
    QUALITY_STABLE = 1,  // stable builds
};
