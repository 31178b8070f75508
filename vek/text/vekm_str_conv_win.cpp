// Narrow <-> wide conversion for paths on Windows. The program's narrow
// paths are UTF-8, as on the other platform, and its wide ones UTF-16: the
// ANSI code page that mbstowcs would use cannot name every file a user may
// have (a profile folder in another script), so the narrow file functions
// convert with this and call the wide API.
//
// Wide strings here hold the Basic Multilingual Plane only, as everywhere in
// the program (see vekm_utf8.h): a character that would need a surrogate
// pair is refused, so that a wide string always means the same characters
// on both platforms. Decoding is strict, so a path that came from bytes
// always converts back to those very bytes.
#include <windows.h>

#include "vek/text/vekm_str_conv_native.h"
#include "vek/text/vekm_utf8.h"

namespace vekm {
namespace {

bool IsSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool HasSurrogate(const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (IsSurrogate(text[i])) return true;
    }
    return false;
}

std::string Latin1Bytes(const wchar_t* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned>(text[i]) < 256u) out.push_back(static_cast<char>(text[i]));
    }
    return out;
}

}  // namespace

namespace str_conv_native {

std::wstring NarrowToWide(const char* text, size_t length) {
    if (length == 0) return std::wstring();
    // The API counts in int; nothing this long is a path or a name.
    if (length > 0x3FFFFFFF) return std::wstring();
    const int in = static_cast<int>(length);
    const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, in, nullptr, 0);
    if (needed <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(needed), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, in, &out[0], needed) != needed) {
        return std::wstring();
    }
    // A pair means a character beyond U+FFFF, which a wide string does not hold.
    if (HasSurrogate(out.data(), out.size())) return std::wstring();
    return out;
}

std::string WideToNarrow(const wchar_t* text, size_t length) {
    if (length == 0) return std::string();
    // Surrogates, paired or not, are no characters of a wide string here.
    if (length > 0x3FFFFFFF || HasSurrogate(text, length)) return Latin1Bytes(text, length);
    const int in = static_cast<int>(length);
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, in, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return Latin1Bytes(text, length);
    std::string out(static_cast<size_t>(needed), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, in, &out[0], needed, nullptr, nullptr) != needed) {
        return Latin1Bytes(text, length);
    }
    return out;
}

}  // namespace str_conv_native
}  // namespace vekm
