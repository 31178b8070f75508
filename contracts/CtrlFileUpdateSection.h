#pragma once
// One downloadable item of the update control file. A section the control
// file does not give keeps these zero and empty values.
#include <cstdint>
#include <string>

struct CtrlFileUpdateSection {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t build = 0;
    std::string sha512;  // hexadecimal text, UTF-8
    int64_t length = 0;
    std::string url;  // UTF-8
};
