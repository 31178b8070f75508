#pragma once
// What a download may take and where it starts, beyond its URL.
#include <cstdint>
#include <string>

struct DownloadOptions {
    // Bytes of the file the output already holds, from an earlier attempt;
    // the output is positioned at their end. Asked for only with a validator.
    uint64_t resumeFrom = 0;
    // The server's validator of those bytes (a strong ETag, or Last-Modified)
    // for If-Range: a server whose file has changed sends all of it instead.
    std::string validator;
    // The most bytes the whole file may have. A larger announced length is
    // refused before anything is written.
    uint64_t maxBytes = UINT64_MAX;
};
