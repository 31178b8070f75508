/*
 * Stores the rows and lays them out in two passes: the first finds the column widths, the second
 * pads by them. Rows may differ in length.
 */
#include "cli/TextTable.h"

#include <algorithm>

void TextTable::AddRow(const std::vector<std::string>& cells) { rows_.push_back(cells); }

std::string TextTable::ToText() const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
    }
    std::string text;
    for (const auto& row : rows_) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The last cell of a row gets no padding, whatever its column's width.
            if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

// Continuation bytes of UTF-8 start with the bits 10.
size_t TextTable::Width(const std::string& utf8) {
    size_t width = 0;
    for (unsigned char c : utf8) {
        // "é" is the bytes C3 A9; the second is skipped, so its width is 1.
        if ((c & 0xC0) != 0x80) ++width;
    }
    return width;
}
