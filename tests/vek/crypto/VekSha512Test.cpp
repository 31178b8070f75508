/*
 * Checks the SHA-512 digest against published values, and checks that feeding data in pieces
 * through Update gives what Compute gives in one call.
 */
#include <gtest/gtest.h>

#include <string>

#include "vek/crypto/VekSha512.h"
#include "vek/text/vekm_bytes.h"

namespace {

std::string Hex(const std::string& bytes) { return vekm::bin2hex(bytes.data(), bytes.size()); }

// FIPS 180-4 examples.
TEST(VekSha512Test, KnownDigests) {
    EXPECT_EQ(Hex(VekSha512::Compute("abc", 3)),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(Hex(VekSha512::Compute("", 0)),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
}

TEST(VekSha512Test, PiecesGiveTheDigestOfTheWhole) {
    std::string data(10000, 'x');
    // The bytes repeat only every 256 positions, so a piece that is lost or misplaced changes the
    // digest.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    VekSha512 sha;
    sha.Update(data.data(), 4096);
    // An empty piece in the middle must not disturb the state.
    sha.Update(data.data() + 4096, 0);
    // The remaining 5904 bytes are 46 blocks of 128 and 16 bytes over, so Finish has a partial
    // block to pad.
    sha.Update(data.data() + 4096, data.size() - 4096);
    uint8_t digest[VekSha512::kDigestSize];
    ASSERT_TRUE(sha.Finish(digest));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), sizeof digest),
              VekSha512::Compute(data.data(), data.size()));
    EXPECT_FALSE(sha.Finish(digest)) << "a finished digest needs a Restart";
    sha.Restart();
    sha.Update("abc", 3);
    ASSERT_TRUE(sha.Finish(digest));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), sizeof digest), VekSha512::Compute("abc", 3));
}

}  // namespace
