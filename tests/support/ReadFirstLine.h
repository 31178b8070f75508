#pragma once
// Reads what a helper server started by a test prints first (its port), so
// the test learns where to connect without fixing a port.
#include <string>

namespace korvid_test {

// The first line written to `fd`, without its "\n"; "" if it does not come
// within `timeout_ms` of the previous byte or the writer closes first.
std::string ReadFirstLine(int fd, int timeout_ms);

}  // namespace korvid_test
