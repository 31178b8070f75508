#pragma once
// Where the program's words go: results to standard output, messages to
// standard error, so a script can read the one and show the other. Each
// write is flushed at once, as a pipe reader expects to see a line when it
// is written.
#include <ostream>
#include <string>

#include "cli/Json.h"

class Output {
public:
    Output(std::ostream& results, std::ostream& messages) : results_(results), messages_(messages) {}

    void Result(const std::string& text);
    // A result line: text and a line feed.
    void ResultLine(const std::string& line);
    void JsonDocument(const Json::Node& root);
    void JsonLine(const Json::Node& root);
    void Message(const std::string& line);

    std::ostream& Messages() { return messages_; }

private:
    std::ostream& results_;
    std::ostream& messages_;
};
