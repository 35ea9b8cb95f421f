/*
 * Turns text read by a test into lines and fields. splitTable takes its lines from splitLines, and
 * a carriage return stays in the last field, as only line feeds and tabs split.
 */
#include "support/text_tables.h"

#include <fstream>
#include <sstream>

namespace test_support {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Table splitTable(const std::string& text) {
    Table rows;
    for (const std::string& line : splitLines(text)) {
        Row row;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            row.push_back(line.substr(start, tab - start));
        // Adds what follows the last tab: for "a\t", start is 2, the line's length, so substr
        // gives the empty last field.
        if (!line.empty()) row.push_back(line.substr(start));
        rows.push_back(row);
    }
    return rows;
}

Row splitFields(const std::string& line, char separator) {
    // Starts with one empty field, so an empty line gives one field here but none in splitTable.
    Row fields(1);
    for (char c : line) {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace test_support
