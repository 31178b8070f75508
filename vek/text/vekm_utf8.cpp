/*
 * Converts between UTF-8 bytes, code points and wide strings, with std::u32string as the middle
 * form in both directions. Decoding runs through FromUTF8 and, for wide results, on through
 * ToWStr; encoding a wide string runs through str_conv_vek and then ToUTF8. The bool functions do
 * the work, and the Ex forms turn a false result into an exception, so partial output never
 * reaches their callers. The decoder accepts more than the encoder: a surrogate that FromUTF8 lets
 * in is refused by ToUTF8, so a round trip can fail.
 */
#include "vek/text/vekm_utf8.h"

#include <stdexcept>

namespace vekm {
namespace {

const char kFromUtf8Failed[] = "Unable to convert from UTF8";
const char kToUtf8Failed[] = "Unable to convert to UTF8";

// Length of the sequence a lead byte starts, and the lead's payload bits;
// 0 for a byte that cannot start one (a continuation byte or 11111xxx).
int SequenceLength(unsigned char lead, char32_t* payload) {
    if (lead < 0x80) {
        *payload = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        *payload = lead & 0x1F;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        *payload = lead & 0x0F;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        *payload = lead & 0x07;
        return 4;
    }
    return 0;
}

// Lowest code point that needs a sequence of this length; a smaller decoded value is an overlong
// form. The bytes C0 80 decode to 0, which is below 0x80, and are refused.
char32_t SmallestValue(int length) {
    switch (length) {
        case 2: return 0x80;
        case 3: return 0x800;
        case 4: return 0x10000;
        default: return 0;
    }
}

bool IsEncodable(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The caller must have checked cp with IsEncodable, as the last branch tests no upper limit.
// U+20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool FromUTF8(std::u32string& out, const std::string& utf8) {
    out.clear();
    const size_t n = utf8.size();
    size_t pos = 0;
    while (pos < n) {
        char32_t value = 0;
        const int length = SequenceLength(static_cast<unsigned char>(utf8[pos]), &value);
        // The test of the remaining length must come before the loop, which reads utf8[pos + k]
        // without a check of its own.
        if (length == 0 || n - pos < static_cast<size_t>(length)) return false;
        // Deliberately lenient: only the low six bits of a continuation byte
        // count and its 10xxxxxx form is not checked.
        for (int k = 1; k < length; ++k) {
            // For E2 82 AC the lead leaves 2, the second byte makes it 0x82 and the third 0x20AC.
            value = (value << 6) | (static_cast<unsigned char>(utf8[pos + k]) & 0x3F);
        }
        if (value < SmallestValue(length)) return false;
        out.push_back(value);
        pos += static_cast<size_t>(length);
    }
    return true;
}

std::u32string FromUTF8Ex(const std::string& utf8) {
    std::u32string out;
    if (!FromUTF8(out, utf8)) throw std::runtime_error(kFromUtf8Failed);
    return out;
}

std::wstring FromUTF8ExW(const std::string& utf8) {
    const std::u32string code_points = FromUTF8Ex(utf8);
    std::wstring out;
    if (!ToWStr(out, code_points)) {
        throw std::runtime_error("wstring does not have enough precision for correct UTF8 conversion");
    }
    return out;
}

bool ToWStr(std::wstring& out, const std::u32string& code_points) {
    out.reserve(out.size() + code_points.size());
    for (char32_t cp : code_points) {
        if (cp > 0xFFFF) return false;
        out.push_back(static_cast<wchar_t>(cp));
    }
    return true;
}

std::u32string str_conv_vek(const std::wstring& wide) {
    std::u32string out;
    for (wchar_t c : wide) {
        if (c == L'\0') break;
        // Surrogate halves are copied singly, not joined into one code point; ToUTF8 later skips
        // them and reports false.
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool ToUTF8(std::string& out, const std::u32string& code_points) {
    out.clear();
    bool ok = true;
    for (char32_t cp : code_points) {
        if (!IsEncodable(cp)) {
            ok = false;
            // Carries on after a bad code point, so out still receives the rest of the text.
            continue;
        }
        AppendUtf8(out, cp);
    }
    return ok;
}

std::string ToUTF8Ex(const std::u32string& code_points) {
    std::string out;
    if (!ToUTF8(out, code_points)) throw std::runtime_error(kToUtf8Failed);
    return out;
}

std::string ToUTF8Ex(const std::wstring& wide) { return ToUTF8Ex(str_conv_vek(wide)); }

}  // namespace vekm
