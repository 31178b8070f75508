#pragma once
// Writing a secret (such as a private key) to a file that only the current
// user can read. Reports by its result; never throws.
#include <string>

// Creates path as a new file readable and writable by its owner only and
// writes bytes to it. False when the file already exists (it is never
// replaced) or anything fails; a partly written file is removed.
bool vek_write_private_file(const std::string& path, const std::string& bytes);
