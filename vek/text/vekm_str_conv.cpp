// Narrow <-> wide conversion of paths and names: the parts alike on every
// platform. A string stops at its first NUL, as the C string it stands for
// would; the conversion itself is the platform's (vekm_str_conv_native.h).
#include <cstring>
#include <cwchar>

#include "vek/text/vekm_str_conv_native.h"
#include "vek/text/vekm_utf8.h"

namespace vekm {
namespace {

size_t NarrowLength(const char* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != '\0') ++n;
    return n;
}

size_t WideLength(const wchar_t* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != L'\0') ++n;
    return n;
}

}  // namespace

std::wstring str_conv(const std::string& narrow) {
    return str_conv_native::NarrowToWide(narrow.data(), NarrowLength(narrow.data(), narrow.size()));
}

std::wstring str_conv(const char* narrow) {
    if (!narrow) return std::wstring();
    return str_conv_native::NarrowToWide(narrow, std::strlen(narrow));
}

std::string str_conv(const std::wstring& wide) {
    return str_conv_native::WideToNarrow(wide.data(), WideLength(wide.data(), wide.size()));
}

std::string str_conv(const wchar_t* wide) {
    if (!wide) return std::string();
    return str_conv_native::WideToNarrow(wide, std::wcslen(wide));
}

}  // namespace vekm
