#pragma once
// The parsed command line of the command-line program:
//   korvid [--dev] COMMAND [OPERANDS] [OPTIONS]
//   korvid --help | --version | COMMAND --help
// Options may come anywhere after the command; "--" ends them.
//
// Errors: Parse throws UsageError with the message the user sees.
#include <map>
#include <string>
#include <vector>

class CommandLine {
public:
    static CommandLine Parse(const std::vector<std::string>& arguments);

    // Empty for --help or --version without a command.
    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Operands() const { return operands_; }
    bool Has(const std::string& option) const { return options_.count(option) != 0; }
    // The value of an option that takes one; fallback when not given.
    std::string Value(const std::string& option, const std::string& fallback) const;
    bool WantsHelp() const { return help_; }
    bool WantsVersion() const { return version_; }
    // The development release channel, as the window's -d / --dev.
    bool Development() const { return development_; }
    bool Json() const { return Has("--json"); }

private:
    bool TakeGlobal(const std::string& argument);
    void TakeCommandArguments(const std::vector<std::string>& arguments, size_t first);
    void CheckOperandCount() const;

    std::string command_;
    std::vector<std::string> operands_;
    std::map<std::string, std::string> options_;
    bool help_ = false;
    bool version_ = false;
    bool development_ = false;
};
