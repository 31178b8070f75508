#pragma once
// What one command of the command-line program accepts and how its help
// reads: the table that both the parser and --help go by, so that the two
// can never disagree.
#include <string>
#include <vector>

struct OptionSpec {
    // "--json"; a pair such as "--required"/"--no-required" is two entries.
    std::string name;
    // Takes the next argument as its value ("--seconds 5").
    bool takesValue = false;
    std::string help;
};

struct CommandSpec {
    std::string name;
    // "DRIVE IMAGE [OPTIONS]": the synopsis after "korvid <name> ".
    std::string synopsis;
    std::string summary;
    // Operand count bounds; maxOperands < 0 means no upper bound.
    int minOperands = 0;
    int maxOperands = 0;
    std::vector<OptionSpec> options;
    // Paragraphs of help after the synopsis.
    std::string details;

    static const std::vector<CommandSpec>& All();
    // Null for an unknown name.
    static const CommandSpec* Find(const std::string& name);
    const OptionSpec* FindOption(const std::string& option) const;
};
