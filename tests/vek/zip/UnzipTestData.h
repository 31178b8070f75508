#pragma once
// What the zip tests of every platform put into their archives and read back,
// and the folder they make them in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/WideText.h"
#include "support/ZipFixture.h"

#include "vek/base/vek_buf.h"
#include "vek/text/vekm_utf8.h"

namespace korvid_test {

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

// Archives written by Python's zipfile into a temporary folder.
class UnzipFixture : public ::testing::Test {
protected:
    std::string Zip(const std::string& name, const std::vector<ZipMember>& members) {
        std::string path = dir_.file(name);
        MakeZipPython(path, members);
        return path;
    }

    // Offset of the first member's data, from its local header.
    static size_t FirstDataOffset(const std::string& zip) {
        auto le16 = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
        return 30 + le16(26) + le16(28);
    }

    TempDir dir_;
};

}  // namespace korvid_test
