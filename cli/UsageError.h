#pragma once
// A command line the program cannot make sense of: an unknown command or
// option, a missing or extra operand. The program answers it with exit
// status 2 and a pointer to --help, where any other failure gets status 1.
#include <stdexcept>
#include <string>

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};
