// Narrow <-> wide conversion for paths on POSIX systems. File names here are
// UTF-8 byte strings whatever the process's C locale says, so this converts
// UTF-8 itself instead of going through mbstowcs/wcstombs. Decoding is strict
// (no overlong forms, surrogates or stray bytes) so that a wide path always
// converts back to the very bytes it came from; text that cannot round-trip
// gives an empty result rather than a path to some other file.
#include "vek/text/vekm_str_conv_native.h"
#include "vek/text/vekm_utf8.h"

namespace vekm {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one strict UTF-8 sequence at text[pos]; false for anything
// malformed or for a character the wide string cannot hold (above U+FFFF).
bool DecodeStrict(const char* text, size_t length, size_t* pos, wchar_t* out) {
    const unsigned char lead = static_cast<unsigned char>(text[*pos]);
    int extra = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        smallest = 0x800;
    } else {
        return false;
    }
    if (length - *pos <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[*pos + k]);
        if (!IsContinuation(c)) return false;
        value = (value << 6) | (c & 0x3F);
    }
    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *out = static_cast<wchar_t>(value);
    *pos += static_cast<size_t>(extra) + 1;
    return true;
}

}  // namespace

namespace str_conv_native {

std::wstring NarrowToWide(const char* text, size_t length) {
    std::wstring out;
    out.reserve(length);
    size_t pos = 0;
    while (pos < length) {
        wchar_t c = 0;
        if (!DecodeStrict(text, length, &pos, &c)) return std::wstring();
        out.push_back(c);
    }
    return out;
}

std::string WideToNarrow(const wchar_t* text, size_t length) {
    std::u32string code_points;
    code_points.reserve(length);
    for (size_t i = 0; i < length; ++i) code_points.push_back(static_cast<char32_t>(text[i]));
    std::string out;
    if (ToUTF8(out, code_points)) return out;
    out.clear();
    for (size_t i = 0; i < length; ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        if (c < 256) out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace str_conv_native
}  // namespace vekm
