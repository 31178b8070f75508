#pragma once
// Test text (UTF-8) as the wide text that paths and drive roots take.
#include <string>

#include "vek/text/vekm_utf8.h"

namespace korvid_test {

inline std::wstring Wide(const std::string& utf8) { return vekm::str_conv(utf8); }

}  // namespace korvid_test
