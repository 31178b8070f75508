#pragma once
// The texts of --help and --version, made from the command table.
#include <string>

struct CommandSpec;

class HelpText {
public:
    static std::string Program();
    static std::string Command(const CommandSpec& spec);
    // "korvid v1.2.3": the version shared with the window program.
    static std::string Version();
    // The line after a usage error.
    static std::string TryHelp();
};
