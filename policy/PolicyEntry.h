#pragma once
// The flags a drive's policy keeps for one disc image. A plain value.

struct PolicyEntry {
    // The image belongs to the drive's set; normalisation sets it for every
    // image present on the drive.
    bool isRequired = false;
    // The board's instant-seeking option for this disc.
    bool instantSeeking = false;
};

inline bool operator==(const PolicyEntry& a, const PolicyEntry& b) {
    return a.isRequired == b.isRequired && a.instantSeeking == b.instantSeeking;
}

inline bool operator!=(const PolicyEntry& a, const PolicyEntry& b) { return !(a == b); }
