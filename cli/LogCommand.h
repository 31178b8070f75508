#pragma once
// korvid log BOARD: the board's log on standard output as it arrives, until
// interrupted. There is no cap on what is kept, as the window has: the
// output is a stream, and whoever reads it keeps what they want.
#include <cstdint>
#include <string>

#include "cli/CommandContext.h"

class LogCommand {
public:
    static int Run(CommandContext& context);

    // "2026-12-18T08:15:37Z " for a time in 100-nanosecond ticks since
    // 1601-01-01 (the runtime library's UTC clock).
    static std::string Timestamp(uint64_t filetime);

    // Puts a time stamp before the start of each line of text; atLineStart
    // says whether the previous text ended a line, and is updated.
    static std::string Stamped(const std::string& text, const std::string& stamp, bool& atLineStart);
};
