#pragma once
// Numbers read out of text and written as text, on narrow (byte) strings.
//
// Threading: every function is stateless and may be called from any thread.
// Errors: nothing here throws (apart from std::bad_alloc). The readers are
// lenient: they pick the digits out of surrounding text, read text without
// digits as 0 and let overlong numbers wrap. The real writer reports a
// not-a-number or a magnitude above 2^62 only through the text "(overflow)".
#include <cstddef>
#include <cstdint>
#include <string>

namespace numstr {

// --- Reading (NUL-terminated text; a null pointer reads as empty) ---

// Skips everything before the first digit except '-', which makes the result
// negative; the first non-digit after a digit ends the number.
int32_t ToInt32(const char* text);
// base 10 or 16; any other base gives 0. In base 16 the walk goes on past
// non-hexadecimal bytes, so "12 34" reads as 0x1234.
uint32_t ToUint32(const char* text, int32_t base = 10);
uint64_t ToUint64(const char* text, int32_t base = 10);
// '-' before the first digit negates, '.' switches to the fraction.
double ToDouble(const char* text);

// Same readers on the bytes of s up to its first NUL.
inline int32_t ToInt32(const std::string& s) { return ToInt32(s.c_str()); }
inline uint32_t ToUint32(const std::string& s, int32_t base = 10) { return ToUint32(s.c_str(), base); }
inline uint64_t ToUint64(const std::string& s, int32_t base = 10) { return ToUint64(s.c_str(), base); }
inline double ToDouble(const std::string& s) { return ToDouble(s.c_str()); }

size_t my_strlen(const char* text);
// base 10: '0'-'9'; base 16: also 'a'-'f' and 'A'-'F'; any other base: false.
bool is_digit(char c, int32_t base);

// --- Writing integers ---
// Upper-case digits in base 2 to 16, zero-padded to at least `width` digits;
// a '-' goes in front of negative values and does not count toward width.
// A base outside 2 to 16 is written as base 10.
std::string ToStr(int value, int32_t base = 10, uint32_t width = 0);
std::string ToStr(long value, int32_t base = 10, uint32_t width = 0);
std::string ToStr(long long value, int32_t base = 10, uint32_t width = 0);
std::string ToStr(unsigned char value, int32_t base = 10, uint32_t width = 0);
std::string ToStr(unsigned int value, int32_t base = 10, uint32_t width = 0);
std::string ToStr(unsigned long value, int32_t base = 10, uint32_t width = 0);
std::string ToStr(unsigned long long value, int32_t base = 10, uint32_t width = 0);

// Replace the whole content of *out (out must not be null). No defaults here:
// a literal 0 as first argument would otherwise also match the out pointer.
void ToStr(std::string* out, int value, int32_t base, uint32_t width);
void ToStr(std::string* out, long value, int32_t base, uint32_t width);
void ToStr(std::string* out, long long value, int32_t base, uint32_t width);

// --- Writing reals and sizes ---

// Rounds half away from zero at max_decimals digits, writes the integer part
// zero-padded to width, a '.', then up to max_decimals fraction digits (fewer
// when the rest is exactly zero, at least one) padded with '0' to
// min_decimals. The rounding term, the rounded value and every digit product
// are formed in extended precision (long double, 64-bit mantissa) and the
// remaining fraction in double, which decides halfway cases: 0.495 gives
// "0.5", 1.5 gives "1.50".
// max_decimals 0 writes the rounded integer part alone, without a '.'.
std::string ToStr(double value, uint32_t width, uint32_t min_decimals, uint32_t max_decimals);

// "1023 B", "1.50 KiB", "1.43 MiB", "5.00 GiB"; the unit is picked before
// rounding, so 1048575 gives "1024.00 KiB".
std::string ToUnitStr(uint64_t bytes);

// A duration: "hh:mm:ss" below one day, else "N day[s][, H hours]".
// VekTimerUtil::SToStr forwards here.
std::string DurationToStr(uint32_t seconds);

// Seconds since 1970-01-01 UTC as that day's date, "YYYY-MM-DD" (the
// proleptic Gregorian calendar; before 1970 too).
std::string DateOfUnixSeconds(int64_t unixSeconds);

}  // namespace numstr
