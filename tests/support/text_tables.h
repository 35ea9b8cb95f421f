#ifndef TEST_SUPPORT_TEXT_TABLES_H
#define TEST_SUPPORT_TEXT_TABLES_H

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// The whole file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// The lines of a text without their line feeds; a last line feed ends the
// last line and starts none.
std::vector<std::string> splitLines(const std::string& text);
// The tab-separated fields of every line. Every tab separates two fields:
// a tab at a line's end gives an empty last field; an empty line gives a
// row without fields.
Table splitTable(const std::string& text);
// The fields of one line between separators; every separator separates two
// fields.
Row splitFields(const std::string& line, char separator);

}  // namespace test_support

#endif
