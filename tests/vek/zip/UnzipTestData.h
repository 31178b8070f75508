#pragma once
// What the zip tests of every platform put into their archives and read back.
#include <cstdint>
#include <string>

#include "vek/base/vek_buf.h"
#include "vek/text/vekm_utf8.h"

namespace korvid_test {

inline std::wstring W(const std::string& s) { return vekm::str_conv(s); }

inline std::string AsString(const vek_buf& b) {
    return std::string(reinterpret_cast<const char*>(b.data_const()), b.size());
}

// Compressible but not trivial, and larger than one 100000-byte block.
inline std::string BigData(size_t size) {
    std::string s;
    for (uint32_t i = 0; s.size() < size; ++i) s += "record " + std::to_string(i * 2654435761u) + "\n";
    s.resize(size);
    return s;
}

// A 300-byte member name: longer than minizip's own lookup buffer, well
// within the 511 bytes that every path here reads.
inline const std::string kLongName = "long/" + std::string(150, 'n') + "/" + std::string(140, 'm') + ".txt";

inline std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace korvid_test
