#ifndef TARNWICK_TOKENISER_H
#define TARNWICK_TOKENISER_H

#include <istream>
#include <string>
#include <vector>

namespace tarnwick {

// The one tokeniser of the simulator's readers (settings file, grid maps,
// tables); their numbers are read by number_reader.h. Every rule ends at
// the end of the stream or at a byte 255, and takes a carriage return just
// before a line feed as part of the line end, so files written with either
// line end read the same. A UTF-8 byte-order mark at the start of a file
// reads as a blank. fieldsOf and FieldReader split on white space alone.
enum class Separators {
    // A token: up to a blank, tab, line feed or NUL, which is consumed; no
    // separator is skipped first, so a stream at a blank gives "".
    Token,
    // A line: blanks, tabs and carriage returns at its start are skipped;
    // up to a line feed (consumed) or NUL. Trailing blanks stay.
    Line,
    // A word: blanks and tabs are skipped (a line feed stops the skipping);
    // up to a blank or carriage return (consumed) or a line feed, which stays
    // in the stream for the next line-oriented read. A tab is part of a word.
    Word,
    // A field of a file of white-space separated fields: blanks, tabs,
    // carriage returns and line feeds are skipped; up to the next of them,
    // which stays in the stream.
    Field,
};

// The next piece of text by the rule; characters past `limit` are read and
// dropped. A stream already failed or at its end gives "".
std::string readPiece(std::istream& in, Separators rule, std::size_t limit);

// Skips the rest of the line, its line feed included.
void skipLine(std::istream& in);

// The fields of a line: the texts between blanks, tabs and carriage
// returns.
std::vector<std::string> fieldsOf(const std::string& line);

// The white-space separated fields of a stream (blanks, tabs, carriage
// returns and line feeds separate them), each with the line it stands on.
// A field longer than `limit` is cut there and ends in "...", so that it
// never reads as a number (number_reader.h).
class FieldReader {
public:
    // `line` is the number of the line the stream is at; the default limit
    // is longer than any number a file can mean.
    explicit FieldReader(std::istream& in, int line = 1, std::size_t limit = 400);
    // The next field; false at the end of the stream.
    bool next(std::string& field);
    // The line of the field read last.
    int line() const { return fieldLine; }

private:
    std::streambuf* buffer;
    std::size_t limit;
    int atLine;
    int fieldLine;
};

// The next line that holds a field, read by the Line rule up to `limit`;
// `line` counts the lines read, blank ones included. False at the end of
// the stream.
bool nextFilledLine(std::istream& in, std::string& text, int& line, std::size_t limit);

// The size in bytes of the file, -1 when it is no regular file (missing, a
// folder, a device or a pipe): the readers take only regular files, whose
// reading ends and whose size bounds what they may announce.
long long regularFileSize(const std::string& name);

}  // namespace tarnwick

#endif
