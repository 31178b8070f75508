#pragma once
// Splitting a member's relative path for the tree functions of vek_file.h,
// alike on every platform (vek_file.cpp); each platform's file then checks
// the names against its own rules.
#include <string>
#include <vector>

namespace vek_file_names {

// The names between "/", without empty and "." ones; false for "..", and
// for a path with a NUL byte in it.
bool Split(const std::string& relative, std::vector<std::string>& names);

}  // namespace vek_file_names
