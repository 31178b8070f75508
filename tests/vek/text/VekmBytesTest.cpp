/*
 * Checks the byte-level helpers in vekm, which convert integers, hex text and MD5 digests, and the
 * owning buffer vek_buf. The conversions are compared with exact byte strings, and hex decoding
 * runs into both a std::string and a vek_buf to show that the two agree. The buffer tests cover
 * the empty state, deep copies, self-assignment and moves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vek/base/vek_buf.h"
#include "vek/text/vekm.h"

namespace {

TEST(VekmBytesTest, ByteOrderRoundTripsAtAnyAlignment) {
    // Writing at offsets 1 and 3 means the helpers cannot count on aligned addresses. The test
    // values contain no zero byte, because the expected literals would end there.
    uint8_t raw[17] = {};
    vekm::write_lile32(raw + 1, 0x01020304u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 1), 4), "\x04\x03\x02\x01");
    EXPECT_EQ(vekm::read_lile32(raw + 1), 0x01020304u);

    vekm::write_lile64(raw + 3, 0x0102030405060708ULL);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 3), 8), "\x08\x07\x06\x05\x04\x03\x02\x01");
    EXPECT_EQ(vekm::read_lile64(raw + 3), 0x0102030405060708ULL);

    EXPECT_EQ(vekm::uint2bige32(0x01020304u), "\x01\x02\x03\x04");
    EXPECT_EQ(vekm::uint2bige64(0xF1F2F3F4F5F6F7F8ULL), "\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8");
    // The leading letter shifts the data to an odd offset. All the other bytes are above 0x7F, so
    // a byte widened with its sign would set the higher bits and spoil the result.
    const std::string big = "x\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8";
    EXPECT_EQ(vekm::bige2uint32(big.data() + 1), 0xFFFEFDFCu);
    EXPECT_EQ(vekm::bige2uint64(big.data() + 1), 0xFFFEFDFCFBFAF9F8ULL);
    // The same four bytes read in the other order: the first, FF, becomes the lowest.
    EXPECT_EQ(vekm::read_lile32(big.data() + 1), 0xFCFDFEFFu);
}

TEST(VekmBytesTest, Bin2HexLowerCaseHighNibbleFirst) {
    // The length is passed explicitly, so the zero byte at the front is converted like the others.
    EXPECT_EQ(vekm::bin2hex("\x00\xFF\x1A", 3), "00ff1a");
    EXPECT_EQ(vekm::bin2hex("", 0), "");
    EXPECT_EQ(vekm::bin2hex(nullptr, 0), "");
}

// The length must be a multiple of eight characters; 3 or 9 fail and leave the output empty. The
// empty text succeeds with no bytes. Each group is read as one number and stored highest byte
// first: "12 34567" has seven digits, so it becomes 0x01234567 and the bytes 01 23 45 67.
TEST(VekmBytesTest, Hex2BinReadsGroupsOfEight) {
    struct Case {
        std::string hex;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"0000000A", true, std::string("\x00\x00\x00\x0A", 4)},
        {"abc", false, ""},
        {"", true, ""},
        {"DEADbeef01020304", true, "\xDE\xAD\xBE\xEF\x01\x02\x03\x04"},
        {"0000000g", true, std::string(4, '\0')},  // not validated: 'g' is skipped
        {"12 34567", true, std::string("\x01\x23\x45\x67", 4)},
        {"000000000", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        // Both outputs start with old content, which shows that a failure clears them too.
        std::string out = "stale";
        EXPECT_EQ(vekm::hex2bin(c.hex, out), c.ok);
        EXPECT_EQ(out, c.bytes);
        vek_buf buf;
        buf = "stale";
        EXPECT_EQ(vekm::hex2bin(c.hex, buf), c.ok);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data_const()), buf.size()), c.bytes);
    }
}

TEST(VekmBytesTest, Sha512TextGivesItsSixtyFourBytes) {
    std::string bytes;
    // Gives 64 different values from 3 to 63 * 4 + 3 = 255, so swapped or dropped bytes are
    // noticed. The 128 hex digits make 16 groups.
    for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<char>(i * 4 + 3));
    const std::string hex = vekm::bin2hex(bytes.data(), bytes.size());
    std::string out;
    ASSERT_TRUE(vekm::hex2bin(hex, out));
    EXPECT_EQ(out, bytes);
}

TEST(VekmBytesTest, Md5MatchesTheRfc1321Suite) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The last input has 80 characters and so runs past MD5's 64-byte block, which the shorter
    // ones do not.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(vekm::compute_md5(c.input.data(), c.input.size()), c.digest);
    }
    EXPECT_EQ(vekm::compute_md5(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
}

// Goes by the stored size, so zero bytes inside the buffer are kept in the comparison.
std::string Bytes(const vek_buf& b) { return std::string(reinterpret_cast<const char*>(b.data_const()), b.size()); }

TEST(VekBufTest, EmptyBuffersAndCopies) {
    vek_buf empty;
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    const vek_buf copied(empty);
    EXPECT_EQ(copied.data_const(), nullptr);
    EXPECT_EQ(copied.size(), 0u);
    EXPECT_TRUE(copied == empty);

    vek_buf a;
    a = std::string("ab\0c", 4);
    vek_buf b(a);
    // A copy owns separate memory. Sharing it would make the write through b below change a as
    // well.
    EXPECT_NE(b.data(), a.data());
    EXPECT_TRUE(a == b);
    b.data()[0] = 'x';
    EXPECT_TRUE(a != b);
    EXPECT_EQ(Bytes(a), std::string("ab\0c", 4));

    b = a;
    EXPECT_TRUE(a == b);
    // Assigns the buffer to itself through a second name. Releasing the old memory before copying
    // would lose the content.
    const vek_buf& same = b;
    b = same;
    EXPECT_EQ(Bytes(b), std::string("ab\0c", 4));

    a = "xyz";
    EXPECT_EQ(Bytes(a), "xyz");
    EXPECT_TRUE(a != b);

    // Must return the buffer to the same state as one that was never filled: null data, size 0 and
    // equal to an empty buffer.
    a.dealloc();
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_TRUE(a == empty);
}

TEST(VekBufTest, CopyAllocAndMove) {
    vek_buf buf;
    buf.copy("hello", 5);
    EXPECT_EQ(Bytes(buf), "hello");
    // A source inside the buffer itself is read before the old bytes go.
    buf.copy(buf.data() + 1, 3);
    EXPECT_EQ(Bytes(buf), "ell");

    // Replaces the old content; the test relies only on the new size and on the memory being
    // writable, not on what it holds.
    EXPECT_TRUE(buf.alloc(1000));
    EXPECT_EQ(buf.size(), 1000u);
    ASSERT_NE(buf.data(), nullptr);
    // Marks the last byte, which shows that the whole block is usable and lets the check after the
    // move recognize it.
    buf.data()[999] = 7;

    vek_buf moved(std::move(buf));
    EXPECT_EQ(moved.size(), 1000u);
    EXPECT_EQ(moved.data()[999], 7);
    vek_buf target;
    target = "old";
    // The target already owns memory, so move assignment has to replace that content and not just
    // fill an empty buffer.
    target = std::move(moved);
    EXPECT_EQ(target.size(), 1000u);
}

}  // namespace
