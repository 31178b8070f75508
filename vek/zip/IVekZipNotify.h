#pragma once
// Progress of TestAll and ExtractAll, and the way to stop them: a long
// extraction runs on a thread of its own while its owner shows how far it
// has come and may want it to stop (the user cancelled, the program closes).
#include <cstdint>

class IVekZipNotify {
public:
    // Called before each member (member counts from 0 in archive order) and
    // after each block of its data: done of total uncompressed bytes of the
    // whole archive handled so far. Answering false stops the operation
    // before its next block; it then fails with "Extraction stopped".
    // Called on the thread that runs the operation.
    virtual bool OnZipProgress(uint32_t member, uint64_t done, uint64_t total) = 0;

protected:
    ~IVekZipNotify() = default;
};
