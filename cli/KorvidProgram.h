#pragma once
// The command-line program korvid: parses the command line, runs the
// command, and turns every failure into a message on standard error and an
// exit status (0 success, 1 failure, 2 wrong usage).
#include <ostream>
#include <string>
#include <vector>

class KorvidProgram {
public:
    // arguments without the program's name. messagesOnTerminal: standard
    // error is a terminal (progress bars are drawn in place).
    static int Run(const std::vector<std::string>& arguments, std::ostream& results, std::ostream& messages,
                   bool messagesOnTerminal);
};
