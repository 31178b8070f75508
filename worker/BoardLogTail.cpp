#include "worker/BoardLogTail.h"

size_t BoardLogTailStart(const std::string& log, size_t keep) {
    if (log.size() <= keep) return 0;
    size_t cut = log.size() - keep;
    // A cut right after a line feed already starts a line. A line feed that
    // ends the log would leave nothing: a line longer than `keep` is kept
    // from a character start instead.
    const size_t lineFeed = log.find('\n', cut - 1);
    if (lineFeed != std::string::npos && lineFeed + 1 < log.size()) return lineFeed + 1;
    while (cut < log.size() && (static_cast<unsigned char>(log[cut]) & 0xC0) == 0x80) ++cut;
    return cut;
}
