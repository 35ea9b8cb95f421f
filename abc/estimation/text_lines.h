#ifndef KESTRUNE_ESTIMATION_TEXT_LINES_H
#define KESTRUNE_ESTIMATION_TEXT_LINES_H

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "sampling/my_string.h"

namespace kestrune {

// Reads a text file line by line in large blocks. Lines come whole, however
// long they are; the line feed is not part of the line.
class TTextLineReader {
public:
    TTextLineReader() = default;
    ~TTextLineReader() { close(); }
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    bool open(const char* fileName);
    void close();
    // The next line, valid until the next call; false at the end of the file.
    bool nextLine(std::string_view& line);
    // Size of the file in bytes, or -1 when it cannot be told.
    long long fileSize() const { return size; }

private:
    std::FILE* file = nullptr;
    std::vector<char> buffer;
    size_t begin = 0, end = 0;
    bool atEof = false;
    long long size = -1;

    bool refill();
};

// Walks the fields of one line: a single blank, tab or carriage return ends a
// field, and the fields of a line stop at the first empty one (the end of the
// line or two separators in a row).
class TFieldCursor {
public:
    explicit TFieldCursor(std::string_view line) : rest(line) {}
    bool next(std::string_view& field);
    // The field last returned was ended by a separator, not by the line's end.
    bool endedBySeparator() const { return separatorSeen; }
    // After the fields stopped, something other than separators follows.
    bool textFollows() const;

private:
    std::string_view rest;
    bool separatorSeen = false;
    bool stopped = false;
};

inline bool isFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Leading blanks, tabs and carriage returns removed.
std::string_view skipLeadingWhite(std::string_view line);
// Blanks and tabs removed at both ends; carriage returns stay.
std::string_view trimBlanksAndTabs(std::string_view line);

// The longest leading part of the field that forms a decimal floating-point
// number (exponent, inf and nan included); 0 when there is none.
double readLeadingNumberSlowly(std::string_view field);
inline double readLeadingNumber(std::string_view field) {
    // Plain decimal numbers, by far the most common, take the short road.
    if (!field.empty() && field[0] != '+') {
        double value;
        auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (ec == std::errc()) return value;
    }
    return readLeadingNumberSlowly(field);
}

my_string toMyString(std::string_view text);

}  // namespace kestrune

#endif
