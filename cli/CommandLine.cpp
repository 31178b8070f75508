/*
 * Turns the argument list into a command, its operands and its options, checked against the
 * CommandSpec table. Global options are taken first, then the command name, then everything after
 * it; the operand count is checked last.
 */
#include "cli/CommandLine.h"

#include "cli/CommandSpec.h"
#include "cli/UsageError.h"

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    size_t i = 0;
    for (; i < arguments.size(); ++i) {
        if (!line.TakeGlobal(arguments[i])) break;
    }
    if (i == arguments.size()) {
        // "--dev" alone ends up here too: it is a valid global option but asks for nothing.
        if (!line.help_ && !line.version_) throw UsageError("No command given.");
        return line;
    }
    const std::string& name = arguments[i];
    if (!name.empty() && name[0] == '-') throw UsageError("Unknown option " + name + ".");
    if (!CommandSpec::Find(name)) throw UsageError("Unknown command " + name + ".");
    line.command_ = name;
    line.TakeCommandArguments(arguments, i + 1);
    // "COMMAND --help" must work without the operands the command otherwise needs.
    if (!line.help_) line.CheckOperandCount();
    return line;
}

// A flag that takes no value is stored with an empty one, so for a given flag this returns "" and
// not the fallback.
std::string CommandLine::Value(const std::string& option, const std::string& fallback) const {
    auto it = options_.find(option);
    return it == options_.end() ? fallback : it->second;
}

bool CommandLine::TakeGlobal(const std::string& argument) {
    if (argument == "--help" || argument == "-h") {
        help_ = true;
    } else if (argument == "--version") {
        version_ = true;
    } else if (argument == "--dev" || argument == "-d") {
        development_ = true;
    } else {
        return false;
    }
    return true;
}

void CommandLine::TakeCommandArguments(const std::vector<std::string>& arguments, size_t first) {
    const CommandSpec* spec = CommandSpec::Find(command_);
    bool optionsEnded = false;
    for (size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are operands, and after "--" so is "-x".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            operands_.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (TakeGlobal(argument)) {
            continue;
        } else if (const OptionSpec* option = spec->FindOption(argument)) {
            if (!option->takesValue) {
                // Indexing the map inserts the key with an empty value, which is what Has looks
                // for.
                options_[argument];
                continue;
            }
            if (i + 1 == arguments.size()) throw UsageError("Option " + argument + " needs a value.");
            // The next argument is taken whatever it looks like: "--seconds --json" stores
            // "--json" as the value. A repeated option keeps its last value.
            options_[argument] = arguments[++i];
        } else {
            throw UsageError("Unknown option " + argument + " for " + command_ + ".");
        }
    }
}

void CommandLine::CheckOperandCount() const {
    const CommandSpec* spec = CommandSpec::Find(command_);
    const int count = static_cast<int>(operands_.size());
    if (count < spec->minOperands) throw UsageError("Missing operand for " + command_ + ".");
    if (spec->maxOperands >= 0 && count > spec->maxOperands) {
        throw UsageError("Too many operands for " + command_ + ".");
    }
}
