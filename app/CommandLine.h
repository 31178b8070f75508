#pragma once
// The options that only print something: -h/--help and --version answer on
// standard output before the toolkit starts, so that they work without a
// display (the toolkit refuses to start without one) and in scripts. The
// toolkit's parser handles -d. Anything else is refused here with the same
// help text, before the toolkit starts too.
//
// Any thread; no state; never throws except std::bad_alloc.
#include <string>

class CommandLine {
public:
    // True when the arguments (argv[1] on, up to a "--") ask for help or the
    // version; text is then what to print. versionText: "v1.0.25".
    static bool AsksForInformation(int argc, const char* const* argv, const std::string& versionText,
                                   std::string* text);
    // True when an argument (argv[1] on, up to a "--") is no option of the
    // program; text is then "Unexpected parameter '<it>'" and the help text,
    // for standard error and the exit status kRejectedStatus.
    static bool Rejects(int argc, const char* const* argv, std::string* text);
    static constexpr int kRejectedStatus = 2;
    // The help text: options and environment settings.
    static std::string Help();
};
