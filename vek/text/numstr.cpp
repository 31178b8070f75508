/*
 * Turns text into numbers and numbers into text with its own digit loops; only the date is laid
 * out by snprintf. The unsigned readers share one template, while the signed and the real reader
 * have separate loops that also watch for a minus sign. All integer writers end in
 * FormatMagnitude, which the real writer uses for its integer part as well, and the size and
 * duration texts are put together from ToStr calls.
 */
#include "vek/text/numstr.h"

#include <cstdio>

#include <cmath>

namespace numstr {
namespace {

const char kDigits[] = "0123456789ABCDEF";

// The -1 for a character that is no digit doubles as the base 16 test in is_digit, so the two
// agree on what counts as a digit.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accumulates in T itself, so a number too long for T keeps its low bits: "4294967296" read as
// uint32_t gives 0. A minus sign is skipped like any other non-digit, so "-5" reads as 5.
template <typename T>
T ReadUnsigned(const char* text, int32_t base) {
    if (!text || (base != 10 && base != 16)) return 0;
    T value = 0;
    bool started = false;
    for (const char* p = text; *p; ++p) {
        if (!is_digit(*p, base)) {
            // Hex chunk-size lines and digests may carry blanks between digit
            // groups; decimal numbers end at the first non-digit.
            if (started && base == 10) break;
            continue;
        }
        started = true;
        value = static_cast<T>(value * static_cast<T>(base) + static_cast<T>(DigitValue(*p)));
    }
    return value;
}

// Magnitude in `base`, most significant digit first, zero-padded to width.
std::string FormatMagnitude(unsigned long long magnitude, bool negative, int32_t base, uint32_t width) {
    // Keeps the remainder inside kDigits and the loop below finite: base 0 would divide by zero
    // and base 1 would never shrink the magnitude.
    if (base < 2 || base > 16) base = 10;
    const unsigned long long b = static_cast<unsigned long long>(base);
    // Base 2 needs the most room, 64 digits for a 64-bit magnitude, and no terminator is stored.
    char buf[64];
    size_t n = 0;
    // The body runs at least once so that 0 gives one digit. Digits arrive lowest first: 26 in
    // base 16 stores 'A', then '1', and is copied out backwards as "1A".
    do {
        buf[n++] = kDigits[magnitude % b];
        magnitude /= b;
    } while (magnitude != 0);
    std::string out;
    out.reserve((width > n ? width : n) + 1);
    // The sign goes in before the padding, so -5 with width 3 becomes "-005".
    if (negative) out.push_back('-');
    if (width > n) out.append(width - n, '0');
    while (n > 0) out.push_back(buf[--n]);
    return out;
}

// Two's-complement magnitude, so the most negative value prints correctly.
std::string FormatSigned(long long value, int32_t base, uint32_t width) {
    const bool negative = value < 0;
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (negative) magnitude = 0ULL - magnitude;
    return FormatMagnitude(magnitude, negative, base, width);
}

std::string FormatUnsigned(unsigned long long value, int32_t base, uint32_t width) {
    return FormatMagnitude(value, false, base, width);
}

}  // namespace

int32_t ToInt32(const char* text) {
    if (!text) return 0;
    // Unsigned, because overlong input has to wrap and signed overflow would be undefined.
    // "-2147483648" also passes through here: its magnitude fits in uint32_t but not in int32_t.
    uint32_t value = 0;
    bool negative = false;
    bool started = false;
    for (const char* p = text; *p; ++p) {
        const bool digit = is_digit(*p, 10);
        if (!started) {
            if (*p == '-') negative = true;
            if (!digit) continue;
            started = true;
        } else if (!digit) {
            break;
        }
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

uint32_t ToUint32(const char* text, int32_t base) { return ReadUnsigned<uint32_t>(text, base); }

uint64_t ToUint64(const char* text, int32_t base) { return ReadUnsigned<uint64_t>(text, base); }

double ToDouble(const char* text) {
    if (!text) return 0.0;
    double value = 0.0;
    double scale = 1.0;
    bool negative = false;
    bool fraction = false;
    bool started = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // A dot never ends the number, so "1.2.3" reads as about 1.23. Exponents are not known:
        // "1e5" stops at the 'e' and gives 1.
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (!is_digit(c, 10)) {
            if (started) break;
            if (c == '-') negative = true;
            continue;
        }
        started = true;
        const int d = c - '0';
        if (fraction) {
            // Each fraction digit weighs a tenth of the one before, so "0.25" adds 2 * 0.1 and
            // then 5 * 0.01.
            scale *= 0.1;
            value += d * scale;
        } else {
            value = value * 10.0 + d;
        }
    }
    return negative ? -value : value;
}

size_t my_strlen(const char* text) {
    size_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

bool is_digit(char c, int32_t base) {
    if (base == 10) return c >= '0' && c <= '9';
    if (base == 16) return DigitValue(c) >= 0;
    return false;
}

std::string ToStr(int value, int32_t base, uint32_t width) { return FormatSigned(value, base, width); }
std::string ToStr(long value, int32_t base, uint32_t width) { return FormatSigned(value, base, width); }
std::string ToStr(long long value, int32_t base, uint32_t width) { return FormatSigned(value, base, width); }
std::string ToStr(unsigned char value, int32_t base, uint32_t width) { return FormatUnsigned(value, base, width); }
std::string ToStr(unsigned int value, int32_t base, uint32_t width) { return FormatUnsigned(value, base, width); }
std::string ToStr(unsigned long value, int32_t base, uint32_t width) { return FormatUnsigned(value, base, width); }
std::string ToStr(unsigned long long value, int32_t base, uint32_t width) { return FormatUnsigned(value, base, width); }

void ToStr(std::string* out, int value, int32_t base, uint32_t width) { *out = FormatSigned(value, base, width); }
void ToStr(std::string* out, long value, int32_t base, uint32_t width) { *out = FormatSigned(value, base, width); }
void ToStr(std::string* out, long long value, int32_t base, uint32_t width) { *out = FormatSigned(value, base, width); }

std::string ToStr(double value, uint32_t width, uint32_t min_decimals, uint32_t max_decimals) {
    if (std::isnan(value) || std::fabs(value) > 4611686018427387904.0) return "(overflow)";

    // Extended precision here is what makes halfway cases such as 0.495 come
    // out as they always have; doing this in double changes last digits.
    long double r = 0.5L;
    // Leaves r at half a unit of the last kept digit, about 0.005 for two decimals. Adding it away
    // from zero and then cutting digits off does the rounding. The factor is the double 0.1
    // widened, not 0.1L, and that difference can reach the last digit.
    for (uint32_t i = 0; i < max_decimals; ++i) r *= static_cast<long double>(0.1);
    const bool negative = value < 0.0;
    const long double b = negative ? value - r : value + r;

    const long long i = static_cast<long long>(b);
    unsigned long long magnitude =
        i < 0 ? 0ULL - static_cast<unsigned long long>(i) : static_cast<unsigned long long>(i);
    double f = static_cast<double>(fabsl(b - static_cast<long double>(i)));
    // Narrowing the fraction to double can round it up to exactly 1; the carry moves into the
    // integer part, since the digit loop needs a fraction below 1.
    if (f >= 1.0) {
        ++magnitude;
        f -= 1.0;
    }

    std::string out = FormatMagnitude(magnitude, negative, 10, width);
    // With no decimals r is 0.5, so the integer part is already rounded: 2.5 gives "3".
    if (max_decimals == 0) return out;
    out.push_back('.');
    uint32_t written = 0;
    do {
        const long double product = static_cast<long double>(f) * 10.0L;
        // For 1.5 with two decimals the fraction is about 0.505: the first product, 5.05, gives
        // '5' and leaves 0.05, the second gives '0'.
        const int digit = static_cast<int>(product);
        out.push_back(static_cast<char>('0' + digit));
        f = static_cast<double>(product - digit);
        ++written;
    } while (written < max_decimals && f != 0.0);
    if (written < min_decimals) out.append(min_decimals - written, '0');
    return out;
}

std::string ToUnitStr(uint64_t bytes) {
    if (bytes < 1024ULL) return ToStr(static_cast<unsigned long long>(bytes)) + " B";
    const double n = static_cast<double>(bytes);
    if (bytes < 1048576ULL) return ToStr(n / 1024.0, 0, 1, 2) + " KiB";
    if (bytes < 1073741824ULL) return ToStr(n / 1048576.0, 0, 1, 2) + " MiB";
    // GiB is the largest unit, so 2^40 bytes come out as "1024.00 GiB".
    return ToStr(n / 1073741824.0, 0, 1, 2) + " GiB";
}

std::string DurationToStr(uint32_t seconds) {
    if (seconds < 86400u) {
        // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "01:02:05".
        return ToStr(seconds / 3600u, 10, 2) + ":" + ToStr(seconds / 60u % 60u, 10, 2) + ":" +
               ToStr(seconds % 60u, 10, 2);
    }
    std::string out = ToStr(seconds / 86400u) + " day";
    if (seconds >= 172800u) out += "s";
    const uint32_t rest = seconds % 86400u;
    // Minutes and seconds are dropped from here on: 93600 gives "1 day, 2 hours", and a rest below
    // one hour adds nothing.
    if (rest >= 3600u) out += ", " + ToStr(rest / 3600u) + " hours";
    return out;
}

// Howard Hinnant's civil_from_days.
std::string DateOfUnixSeconds(int64_t unixSeconds) {
    // Rounds down instead of toward zero, so that second -1 falls on day -1, 1969-12-31, and not
    // on day 0.
    const int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    // Counts days from 1 March of year 0, which puts a leap day at the very end of a counted year.
    // An era is 400 such years, 146097 days.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, hence the extra
    // 1. Second 0 has era 4, yoe 369, doy 306 and mp 10, so month 1 and year 369 + 1600 + 1 =
    // 1970.
    const int64_t year = yoe + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return text;
}

}  // namespace numstr
