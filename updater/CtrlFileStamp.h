#pragma once
// What a control file says of its own age, so that a server cannot hand the
// program an older file than one it has already seen: the publisher's
// increasing serial number and the time after which the file is stale. Both
// are optional members of the file's root; a file made before they existed
// has neither.
#include <cstdint>

struct CtrlFileStamp {
    // 0 when the file carries none.
    int64_t serial = 0;
    // Unix time in seconds; 0 when the file never goes stale.
    int64_t expires = 0;
};
