/*
 * Checks the conversions between UTF-8, UTF-32 and wide strings, with expected values spelled as
 * raw bytes and code points. Bad input shows how the layers differ: FromUTF8 and ToUTF8 return
 * false and keep what they could convert, the Ex forms throw a message, and str_conv returns an
 * empty string or a byte-wise copy. The str_conv tests for paths share a fixture that puts the
 * process into the C locale and afterwards restores the one it found.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "support/Matchers.h"
#include "vek/text/vekm.h"

namespace {

const char kFromFailed[] = "Unable to convert from UTF8";
const char kToFailed[] = "Unable to convert to UTF8";
const char kNoPrecision[] = "wstring does not have enough precision for correct UTF8 conversion";

TEST(VekmUtf8Test, FromUTF8ExWDecodesTheBasicPlane) {
    EXPECT_EQ(vekm::FromUTF8ExW("\xC3\xA9"), std::wstring(1, 0xE9));
    EXPECT_EQ(vekm::FromUTF8ExW(""), std::wstring());
    // The literal is split because a hex escape takes in each hex digit that follows: \xAC and b
    // written together would be one escape too large for a char.
    EXPECT_EQ(vekm::FromUTF8ExW("a\xE2\x82\xAC"
                                "b"),
              (std::wstring{L'a', wchar_t(0x20AC), L'b'}));
    EXPECT_EQ(vekm::FromUTF8ExW("\xEF\xBF\xBF"), std::wstring(1, 0xFFFF));
    // The explicit length keeps the NUL inside the string; FromUTF8ExW carries it over, whereas
    // the wide ToUTF8Ex stops there.
    EXPECT_EQ(vekm::FromUTF8ExW(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(VekmUtf8Test, FromUTF8ExWThrowsTheSpecificReason) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"\xC0\x80", kFromFailed},                // overlong NUL
        {"\xE0\x80\xAF", kFromFailed},            // overlong 3-byte
        {"\xF0\x80\x80\x80", kFromFailed},        // overlong 4-byte
        {"\xA9", kFromFailed},                    // lone continuation byte
        {"\xE2\x82", kFromFailed},                // cut short
        {"ok\xF8\x88\x80\x80\x80", kFromFailed},  // 5-byte lead
        {"\xF0\x9F\x98\x80", kNoPrecision},       // U+1F600
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vekm::bin2hex(c.bytes.data(), c.bytes.size()));
        EXPECT_THROW_MSG(vekm::FromUTF8ExW(c.bytes), c.message);
    }
}

TEST(VekmUtf8Test, FromUTF8IsLenientAndKeepsWhatItDecoded) {
    std::u32string out;
    // The three bytes give 0xD << 12 | 0x20 << 6 | 0 = 0xD800, a surrogate that passes here and
    // that str_conv refuses.
    EXPECT_TRUE(vekm::FromUTF8(out, "\xED\xA0\x80"));
    EXPECT_EQ(out, std::u32string(1, 0xD800));
    // Continuation bytes are not checked for their 10xxxxxx form.
    EXPECT_TRUE(vekm::FromUTF8(out, "\xC3\x29"));
    // The low six bits of 0x29 are 0x29 itself, so the result is 0x3 << 6 | 0x29 = 0xE9, the same
    // as for a proper C3 A9.
    EXPECT_EQ(out, std::u32string(1, 0xE9));
    EXPECT_TRUE(vekm::FromUTF8(out, "\xF7\xBF\xBF\xBF"));
    // 0x7 << 18 plus 18 one bits; there is no check against the Unicode limit 0x10FFFF.
    EXPECT_EQ(out, std::u32string(1, 0x1FFFFF));

    out = U"stale";
    EXPECT_FALSE(vekm::FromUTF8(out,
                                "ab\xC3\xA9\xFF"
                                "cd"));
    EXPECT_EQ(out, (std::u32string{U'a', U'b', 0xE9}));
    EXPECT_TRUE(vekm::FromUTF8(out, ""));
    EXPECT_TRUE(out.empty());

    EXPECT_THROW_MSG(vekm::FromUTF8Ex("\xC1\xBF"), kFromFailed);
    EXPECT_EQ(vekm::FromUTF8Ex("\xF0\x9F\x98\x80"), std::u32string(1, 0x1F600));
}

TEST(VekmUtf8Test, ToWStrStopsAboveTheBasicPlane) {
    std::wstring out = L">";
    EXPECT_TRUE(vekm::ToWStr(out, U""));
    EXPECT_FALSE(vekm::ToWStr(out, std::u32string{U'a', 0x10000, U'b'}));
    // ToWStr appends, so the leading > survives, and it gives up at 0x10000 without reaching b.
    EXPECT_EQ(out, L">a");
}

TEST(VekmUtf8Test, ToUTF8SkipsUnencodableCodePoints) {
    std::string out = "stale";
    EXPECT_FALSE(vekm::ToUTF8(out, std::u32string{0x41, 0xD800, 0x42}));
    // Unlike FromUTF8, which ends at the 0xFF above, ToUTF8 passes over the surrogate and goes on;
    // false says that something was left out.
    EXPECT_EQ(out, "AB");
    EXPECT_FALSE(vekm::ToUTF8(out, std::u32string{0x110000, 0x7F}));
    EXPECT_EQ(out, "\x7F");
    // First or last code points of the one- to four-byte forms: 1 + 2 + 3 + 3 + 4 + 4 bytes make
    // the 17 below. The length must be given because the first byte is NUL.
    EXPECT_TRUE(vekm::ToUTF8(out, std::u32string{0x0, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}));
    EXPECT_EQ(out, std::string("\0\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 17));
    EXPECT_THROW_MSG(vekm::ToUTF8Ex(std::u32string{0xDFFF}), kToFailed);
}

TEST(VekmUtf8Test, WideToUTF8ExStopsAtNulAndRefusesSurrogates) {
    EXPECT_EQ(vekm::ToUTF8Ex(std::wstring(1, 0x20AC)), "\xE2\x82\xAC");
    EXPECT_EQ(vekm::ToUTF8Ex(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_THROW_MSG(vekm::ToUTF8Ex(std::wstring{L'a', wchar_t(0xD83D)}), kToFailed);
    EXPECT_EQ(vekm::str_conv_vek(std::wstring(L"x\0y", 3)), U"x");
}

TEST(VekmUtf8Test, RoundTripOfEveryBasicPlaneCharacterOutsideSurrogates) {
    // Starts at 1 because the wide ToUTF8Ex ends at a NUL and would return nothing.
    std::wstring all;
    // Counted in 32 bits: a 16-bit wchar_t (Windows) never exceeds 0xFFFF.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) all.push_back(static_cast<wchar_t>(c));
    }
    EXPECT_EQ(vekm::FromUTF8ExW(vekm::ToUTF8Ex(all)), all);
}

// Paths are UTF-8 on this platform whatever the C locale says.
class VekmStrConvTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // Copied at once, since the next setlocale call may overwrite the string the pointer
        // refers to.
        saved_ = current ? current : "C";
        std::setlocale(LC_ALL, "C");
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

TEST_F(VekmStrConvTest, NarrowToWideIsStrictUtf8) {
    EXPECT_EQ(vekm::str_conv(std::string("/media/\xC3\xA9t\xC3\xA9")), L"/media/\u00E9t\u00E9");
    EXPECT_EQ(vekm::str_conv("plain.zip"), L"plain.zip");
    EXPECT_EQ(vekm::str_conv(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(vekm::str_conv(static_cast<const char*>(nullptr)), L"");
    const char* const refused[] = {
        "\xC3\x29",          // bad continuation byte
        "\xC0\x80",          // overlong
        "\xED\xA0\x80",      // encoded surrogate
        "x\xE2\x82",         // cut short
        "\xFF",              // never valid
        "\xF0\x9F\x98\x80",  // beyond what a wide string holds
    };
    for (const char* bytes : refused) {
        SCOPED_TRACE(vekm::bin2hex(bytes, std::char_traits<char>::length(bytes)));
        EXPECT_EQ(vekm::str_conv(std::string(bytes)), L"");
        EXPECT_EQ(vekm::str_conv(bytes), L"");
    }
}

TEST_F(VekmStrConvTest, WideToNarrowFallsBackToLatin1Bytes) {
    EXPECT_EQ(vekm::str_conv(std::wstring(L"/media/\u00E9\u20AC")), "/media/\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(vekm::str_conv(L"a.ldimg"), "a.ldimg");
    EXPECT_EQ(vekm::str_conv(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(vekm::str_conv(static_cast<const wchar_t*>(nullptr)), "");
    // A lone surrogate cannot be written as UTF-8: characters below 256 are
    // copied as bytes and the others dropped.
    const std::wstring bad{L'a', wchar_t(0xE9), wchar_t(0xD800), wchar_t(0x20AC), L'z'};
    // 0xE9 is below 256 and stays as one byte; 0xD800 and 0x20AC are dropped, even though the euro
    // sign alone would convert.
    EXPECT_EQ(vekm::str_conv(bad), "a\xE9z");
    EXPECT_EQ(vekm::str_conv(bad.c_str()), "a\xE9z");
}

TEST_F(VekmStrConvTest, PathsSurviveTheRoundTrip) {
    const std::string path = "/tmp/K\xC3\xB6rvid \xE6\x97\xA5\xE6\x9C\xAC/disc/x.ldimg";
    EXPECT_EQ(vekm::str_conv(vekm::str_conv(path)), path);
}

}  // namespace
