#pragma once
// Progress callback that TestAll and ExtractAll accept. They do not call it
// yet; every caller passes null.
#include <cstdint>

class IVekZipNotify {
public:
    // done of total members handled so far.
    virtual void OnZipProgress(uint32_t done, uint32_t total) = 0;

protected:
    ~IVekZipNotify() = default;
};
