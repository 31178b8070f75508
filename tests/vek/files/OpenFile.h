#pragma once
// An open file of the file layer that closes itself, and what the file
// tests of every platform ask of one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "vek/files/vek_file.h"

namespace korvid_test {

struct IoCloser {
    void operator()(vek_io* io) const { vek_close(io); }
};
using Io = std::unique_ptr<vek_io, IoCloser>;

inline uint64_t SizeOf(vek_io* io) {
    uint64_t size = 0;
    EXPECT_TRUE(vek_get_size(&size, io));
    return size;
}

inline uint64_t PositionOf(vek_io* io) {
    uint64_t position = 0;
    EXPECT_TRUE(vek_tell(&position, io));
    return position;
}

}  // namespace korvid_test
