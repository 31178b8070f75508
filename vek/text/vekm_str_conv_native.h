#pragma once
// The two conversions str_conv (vekm_str_conv.cpp) asks of the platform
// (vekm_str_conv_posix.cpp, vekm_str_conv_win.cpp): length characters from
// text, no terminator needed. Each never throws; text that cannot convert
// gives what the platform's file says.
#include <cstddef>
#include <string>

namespace vekm {
namespace str_conv_native {

std::wstring NarrowToWide(const char* text, size_t length);
std::string WideToNarrow(const wchar_t* text, size_t length);

}  // namespace str_conv_native
}  // namespace vekm
