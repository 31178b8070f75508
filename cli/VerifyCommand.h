#pragma once
// korvid verify DRIVE [IMAGE...]: reads each image whole and compares it
// with the checksum recorded in its container, one result per image.
#include <cstdint>
#include <functional>
#include <string>

#include "cli/CommandContext.h"

class VerifyCommand {
public:
    enum class Outcome { Good, Corrupt, Unreadable, Interrupted };

    static int Run(CommandContext& context);
    // The container check of one image file; progress as done/total bytes.
    static Outcome VerifyImage(const std::wstring& path, const std::function<bool(uint64_t, uint64_t)>& progress);
    static const char* OutcomeText(Outcome outcome);
};
