#ifndef TARNWICK_TOKENISER_H
#define TARNWICK_TOKENISER_H

#include <istream>
#include <string>

namespace tarnwick {

// The one tokeniser of the simulator's readers (settings file, grid maps,
// tables); their numbers are read by number_reader.h. Every rule ends at the end of the stream or at a byte 255, and
// takes a carriage return just before a line feed as part of the line end,
// so files written with either line end read the same.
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

// The size in bytes of the file, -1 when it is no regular file (missing, a
// folder, a device or a pipe): the readers take only regular files, whose
// reading ends and whose size bounds what they may announce.
long long regularFileSize(const std::string& name);

}  // namespace tarnwick

#endif
