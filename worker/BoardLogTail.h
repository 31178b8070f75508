#pragma once
// Where a board log is cut so that only its newest part is kept: the worker
// keeps what the window has not collected yet, the window what it shows.
// A board may stream for hours, faster than anyone reads.
#include <cstddef>
#include <string>

// How many bytes to drop from the front of log so that at most `keep` bytes
// remain: 0 when it is short enough; otherwise up to a line start, or, when
// no line feed lies in the kept part, up to a character start (the last
// character may still be incomplete: its bytes arrive in pieces).
size_t BoardLogTailStart(const std::string& log, size_t keep);
