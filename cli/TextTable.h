#pragma once
// Columns of text lined up for a terminal: each column as wide as its widest
// cell (counted in characters, not bytes), two spaces between columns, no
// spaces at the ends of lines.
#include <string>
#include <vector>

class TextTable {
public:
    void AddRow(const std::vector<std::string>& cells);
    std::string ToText() const;

private:
    static size_t Width(const std::string& utf8);

    std::vector<std::vector<std::string>> rows_;
};
