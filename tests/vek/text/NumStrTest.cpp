/*
 * Pins down how numstr turns text into numbers and numbers into text, mostly through tables with
 * one input and its exact result in each row. The reading half is lenient: it skips foreign
 * characters and wraps large values instead of reporting errors. The writing half covers integers
 * in several bases, rounded reals, byte sizes with units, and durations. The conversions are
 * called directly and the tests share no state, so rows can be added freely.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "vek/text/numstr.h"

namespace {

struct IntReadCase {
    const char* text;
    int32_t expected;
};

// The scan skips to the first run of digits. A minus anywhere before it makes the result negative,
// even with other characters between, as in "- x 9"; two minuses do not cancel out. Text without
// digits gives 0, so 0 alone does not prove that a number was found. Larger values keep their low
// 32 bits: 4294967297 is 2^32 + 1 and gives 1.
TEST(NumStrReadTest, ToInt32PicksTheFirstNumberAndItsSign) {
    // The literal with the two escaped bytes is split before the 5, because a hex escape would
    // otherwise take the 5 as a further digit.
    const IntReadCase cases[] = {
        {"x-12y", -12},
        {"12-3", 12},
        {" 42", 42},
        {"", 0},
        {"abc", 0},
        {"--7", -7},
        {"- x 9", -9},
        {"HTTP 200 OK", 200},
        {"\xC3\xA9"
         "5",
         5},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"4294967297", 1},
        {"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numstr::ToInt32(c.text), c.expected);
        EXPECT_EQ(numstr::ToInt32(std::string(c.text)), c.expected);
    }
    // Tested apart from the table, since each row is also turned into a std::string, which cannot
    // be built from null.
    EXPECT_EQ(numstr::ToInt32(nullptr), 0);
}

struct UintReadCase {
    const char* text;
    int32_t base;
    // Equals the low 32 bits of the 64-bit result: 0x123456789 gives 0x23456789.
    uint64_t expected32;
    uint64_t expected64;
};

// A minus is ignored here. Decimal stops at the first other character after the digits, so "12 34"
// is 12, while hex skips such characters and goes on, so the same text is 0x1234. That skipping is
// also what lets "0x1A" through. Bases other than 10 and 16 give 0 in these rows.
TEST(NumStrReadTest, ToUintReadsDecimalAndLenientHex) {
    const UintReadCase cases[] = {
        {"-7", 10, 7, 7},
        {"4294967296", 10, 0, 4294967296ULL},
        {"18446744073709551617", 10, 1, 1},  // wraps modulo 2^64 (and 2^32)
        {" 1234\r", 10, 1234, 1234},
        {"12 34", 10, 12, 12},
        {"1a3", 16, 0x1A3, 0x1A3},
        {"0x1A", 16, 0x1A, 0x1A},
        {"g7", 16, 7, 7},
        {"12 34", 16, 0x1234, 0x1234},
        {"FfFf", 16, 0xFFFF, 0xFFFF},
        {"123456789", 16, 0x23456789, 0x123456789ULL},
        {"", 10, 0, 0},
        {"", 16, 0, 0},
        {"123", 8, 0, 0},
        {"123", 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        EXPECT_EQ(numstr::ToUint32(c.text, c.base), c.expected32);
        EXPECT_EQ(numstr::ToUint64(c.text, c.base), c.expected64);
    }
}

// A second point is skipped and its digits still count as decimals, so "1.2.3" reads as 1.23. A
// minus after the digits ends the number.
TEST(NumStrReadTest, ToDoubleReadsSignAndFraction) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"-3.25", -3.25}, {".5", 0.5},  {"1.2.3", 1.23}, {"", 0.0},
        {"v 2.50x", 2.5}, {"12", 12.0}, {"-.5", -0.5},   {"3-4", 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(numstr::ToDouble(c.text), c.expected);
    }
}

TEST(NumStrReadTest, DigitClassesAndLength) {
    EXPECT_TRUE(numstr::is_digit('9', 10));
    EXPECT_FALSE(numstr::is_digit('a', 10));
    EXPECT_TRUE(numstr::is_digit('a', 16));
    EXPECT_TRUE(numstr::is_digit('F', 16));
    EXPECT_FALSE(numstr::is_digit('g', 16));
    // Base 8 has no digits at all here, in line with the readers returning 0 for it.
    EXPECT_FALSE(numstr::is_digit('1', 8));
    // This byte is '0' with the top bit set; it must not pass for a digit, whether char is signed
    // or not.
    EXPECT_FALSE(numstr::is_digit('\xB0', 10));
    EXPECT_EQ(numstr::my_strlen("abc"), 3u);
    EXPECT_EQ(numstr::my_strlen(""), 0u);
}

TEST(NumStrIntWriteTest, BasesWidthsAndSigns) {
    struct Case {
        std::string actual;
        const char* expected;
    };
    // The width is a minimum count of digits: the sign is not counted, so -5 with width 3 is
    // "-005", and longer numbers are not cut. Negative values are written as a minus and a
    // magnitude in base 16 too, so -1 is "-1" and not a row of Fs. The casts pick the overload for
    // each integer type.
    const Case cases[] = {
        {numstr::ToStr(0), "0"},
        {numstr::ToStr(INT32_MIN), "-2147483648"},
        {numstr::ToStr(10, 2), "1010"},
        {numstr::ToStr(-5, 10, 3), "-005"},
        {numstr::ToStr(255, 16, 4), "00FF"},
        {numstr::ToStr(0x1F, 16, 4), "001F"},
        {numstr::ToStr(12345, 10, 2), "12345"},
        {numstr::ToStr(static_cast<uint8_t>(200), 16), "C8"},
        {numstr::ToStr(4294967295u), "4294967295"},
        {numstr::ToStr(static_cast<unsigned long>(7), 10, 2), "07"},
        {numstr::ToStr(static_cast<long long>(INT64_MIN)), "-9223372036854775808"},
        {numstr::ToStr(static_cast<long>(-1), 16), "-1"},
        {numstr::ToStr(UINT64_MAX, 16), "FFFFFFFFFFFFFFFF"},
        {numstr::ToStr(UINT64_MAX, 2).substr(60), "1111"},
        {numstr::ToStr(0ULL, 10, 19), "0000000000000000000"},
        {numstr::ToStr(35, 36), "35"},  // base out of range: decimal
    };
    // The table holds finished strings, so the row number is what identifies a failure.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(NumStrIntWriteTest, OutFormsReplaceTheWholeString) {
    std::string out = "previous content";
    numstr::ToStr(&out, -42, 10, 0);
    EXPECT_EQ(out, "-42");
    numstr::ToStr(&out, 9L, 10, 3);
    EXPECT_EQ(out, "009");
    // 2^40 is 16^10, hence a 1 followed by ten zeros.
    numstr::ToStr(&out, static_cast<long long>(1) << 40, 16, 0);
    EXPECT_EQ(out, "10000000000");
}

struct RealCase {
    double value;
    // The width counts digits before the point, so 7.0 with width 3 starts "007". If the minimum
    // of decimals exceeds the maximum, the minimum wins: 2.5 with 4 and 2 gives "2.5000".
    uint32_t width, min_decimals, max_decimals;
    const char* expected;
};

TEST(NumStrRealWriteTest, RoundsInExtendedPrecision) {
    // Rounding can carry into the whole part, as 9.9999 becomes "10.000". The sign comes from the
    // value before rounding, so -1e-9 is written "-0.00".
    const RealCase cases[] = {
        {2.0, 0, 0, 2, "2.00"},
        {0.125, 0, 0, 2, "0.13"},
        {-1.25, 0, 0, 2, "-1.25"},
        {-0.3, 0, 0, 2, "-0.30"},
        {12345.678, 0, 0, 2, "12345.68"},
        {3.875, 0, 0, 2, "3.88"},
        {0.495, 0, 0, 2, "0.5"},
        {0.995, 0, 0, 2, "1.0"},
        {1e-9, 0, 0, 2, "0.00"},
        {7.0, 3, 2, 4, "007.0000"},
        {1.5, 0, 0, 2, "1.50"},
        {-0.995, 0, 0, 2, "-1.0"},
        {-1e-9, 0, 0, 2, "-0.00"},
        {0.5, 0, 1, 2, "0.50"},
        {2.5, 0, 4, 2, "2.5000"},
        {9.9999, 2, 0, 3, "10.000"},
        {4611686018427387904.0, 0, 0, 2, "4611686018427387904.0"},
        // Rows where double arithmetic would give another last digit.
        {0.375, 0, 0, 2, "0.38"},
        {0.045, 0, 0, 2, "0.04"},
        {0.505, 0, 0, 2, "0.51"},
        {0.095, 0, 0, 2, "0.10"},
        // The rounding term is built from the double constant 0.1, not 0.1L.
        {0.0045, 0, 0, 3, "0.005"},
    };
    for (const auto& c : cases) {
        // std::to_string shows six decimals, so very small values appear as zero in the trace; the
        // expected text tells the rows apart.
        SCOPED_TRACE(std::to_string(c.value) + " -> " + c.expected);
        EXPECT_EQ(numstr::ToStr(c.value, c.width, c.min_decimals, c.max_decimals), c.expected);
    }
}

// The limit is 2^62: that value itself is still written in the table above, but one slightly
// larger is not. Infinity and NaN give the same text, and width and decimals have no effect on it.
TEST(NumStrRealWriteTest, OutOfRangeAndNotANumberOverflow) {
    const double values[] = {9223372036854775808.0, -9223372036854775808.0, 4611686018427387904.0 * 1.0000001,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(numstr::ToStr(v, 0, 0, 2), "(overflow)");
        EXPECT_EQ(numstr::ToStr(v, 5, 3, 6), "(overflow)");
    }
}

// With no decimals the point is dropped as well. A half rounds up in size, 2.5 to "3", and the
// width again leaves out the sign.
TEST(NumStrRealWriteTest, ZeroMaxDecimalsWritesTheRoundedInteger) {
    EXPECT_EQ(numstr::ToStr(2.5, 0, 0, 0), "3");
    EXPECT_EQ(numstr::ToStr(-2.4, 2, 0, 0), "-02");
}

// The unit follows from the exact byte count, so 1048575, one byte short of a MiB, stays in KiB
// and then rounds to "1024.00 KiB". Plain bytes carry no decimals.
TEST(NumStrUnitTest, PicksTheUnitBeforeRounding) {
    struct Case {
        uint64_t bytes;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KiB"},
        {1536, "1.50 KiB"},
        {1048575, "1024.00 KiB"},
        {1048576, "1.00 MiB"},
        {1500000, "1.43 MiB"},
        {1073741823, "1024.00 MiB"},
        {1073741824, "1.00 GiB"},
        {5368709120ULL, "5.00 GiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(numstr::ToUnitStr(c.bytes), c.expected);
    }
}

// 3725 is 1 * 3600 + 2 * 60 + 5, hence "01:02:05". From 86400 on, only days and whole hours are
// written and the rest is cut, so 89999 is still "1 day". Zero hours are left out, and the word
// "hours" has no singular form.
TEST(NumStrDurationTest, ClockTimeBelowADayThenDays) {
    struct Case {
        uint32_t seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "00:00:00"},
        {3725, "01:02:05"},
        {86399, "23:59:59"},
        {86400, "1 day"},
        {89999, "1 day"},
        {90000, "1 day, 1 hours"},
        {172799, "1 day, 23 hours"},
        {172800, "2 days"},
        {176399, "2 days"},
        {176400, "2 days, 1 hours"},
        {UINT32_MAX, "49710 days, 6 hours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(numstr::DurationToStr(c.seconds), c.expected);
    }
}

}  // namespace
