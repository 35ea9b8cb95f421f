/*
 * Cuts streams into tokens, lines, words and fields, and lines into fields. readPiece works
 * through the stream itself: Token and Line take each character and so use up what ends the piece,
 * while Word and Field look first and can leave it for the next read. FieldReader goes to the
 * stream's buffer instead, leaves the stream's state bits alone and counts the line feeds it
 * passes. Both begin by stepping over a byte-order mark, and nextFilledLine builds on readPiece
 * and fieldsOf.
 */
#include "world/tokeniser.h"

#include <filesystem>
#include <limits>

namespace tarnwick {

namespace {

constexpr int LineFeed = '\n';
constexpr int CarriageReturn = '\r';

bool isEnd(int c) { return c == std::char_traits<char>::eof() || c == 255; }

// A carriage return followed by a line feed reads as the line feed alone.
int next(std::istream& in) {
    int c = in.get();
    if (c == CarriageReturn && in.peek() == LineFeed) c = in.get();
    return c;
}

// Shows what next would give without taking it. The carriage return has to come out for a look at
// the byte behind it, and unget puts it back; if it was the last byte, unget also drops the end
// bit set by the second peek.
int peekFolded(std::istream& in) {
    int c = in.peek();
    if (c != CarriageReturn) return c;
    in.get();
    int after = in.peek();
    in.unget();
    return after == LineFeed ? LineFeed : c;
}

bool isBlank(int c) { return c == ' ' || c == '\t' || c == CarriageReturn || c == LineFeed; }

// A UTF-8 byte-order mark at the very start of a file reads as a blank:
// some editors write one, and it would cling to the first word unseen.
void skipByteOrderMark(std::streambuf* buffer) {
    if (buffer == nullptr || buffer->sgetc() != 0xEF) return;
    // The position tells a mark at the start from the same bytes further on, as this runs before
    // every piece. A buffer that cannot tell its position gives -1 and keeps its bytes.
    const std::streampos at = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (at != std::streampos(0)) return;
    if (buffer->snextc() == 0xBB && buffer->snextc() == 0xBF) {
        buffer->sbumpc();
        return;
    }
    // Only a part of a mark was there: go back, so that its bytes are read as text.
    buffer->pubseekpos(at, std::ios::in);
}

void keep(std::string& piece, int c, std::size_t limit) {
    if (piece.size() < limit) piece += static_cast<char>(c);
}

}  // namespace

std::string readPiece(std::istream& in, Separators rule, std::size_t limit) {
    std::string piece;
    if (!in.good()) return piece;
    skipByteOrderMark(in.rdbuf());
    switch (rule) {
        case Separators::Token:
            for (int c = next(in); !isEnd(c); c = next(in)) {
                if (c == ' ' || c == '\t' || c == LineFeed || c == '\0') break;
                keep(piece, c, limit);
            }
            break;
        case Separators::Line: {
            int c = next(in);
            while (c == ' ' || c == '\t' || c == CarriageReturn) c = next(in);
            // On a blank line c is already the line feed, so the piece stays empty and the next
            // line is not touched.
            for (; !isEnd(c); c = next(in)) {
                if (c == LineFeed || c == '\0') break;
                keep(piece, c, limit);
            }
            break;
        }
        case Separators::Word: {
            int c = peekFolded(in);
            while (c == ' ' || c == '\t') {
                in.get();
                c = peekFolded(in);
            }
            for (; !isEnd(c); c = peekFolded(in)) {
                if (c == LineFeed) {
                    // The line feed stays; a carriage return before it goes.
                    if (in.peek() == CarriageReturn) in.get();
                    break;
                }
                in.get();
                if (c == ' ' || c == CarriageReturn) break;
                keep(piece, c, limit);
            }
            // The byte 255 was only looked at. Left in place, it would end every later Word or
            // Field at once with an empty piece.
            if (c == 255) in.get();
            break;
        }
        case Separators::Field: {
            int c = in.peek();
            while (c == ' ' || c == '\t' || c == CarriageReturn || c == LineFeed) {
                in.get();
                c = in.peek();
            }
            for (; !isEnd(c); c = in.peek()) {
                if (c == ' ' || c == '\t' || c == CarriageReturn || c == LineFeed) break;
                keep(piece, in.get(), limit);
            }
            if (c == 255) in.get();
            break;
        }
    }
    // Reaching the end is no failure of the piece just read.
    if (in.eof()) in.clear(std::ios::eofbit);
    return piece;
}

void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(static_cast<unsigned char>(line[at]))) ++at;
        std::size_t end = at;
        while (end < line.size() && !isBlank(static_cast<unsigned char>(line[end]))) ++end;
        // Blanks at the end of the line bring at and end together at its size, which must not add
        // an empty field.
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

FieldReader::FieldReader(std::istream& in, int line, std::size_t limit)
    : buffer(in.rdbuf()), limit(limit), atLine(line), fieldLine(line) {}

bool FieldReader::next(std::string& field) {
    field.clear();
    if (buffer == nullptr) return false;
    constexpr int End = std::char_traits<char>::eof();
    skipByteOrderMark(buffer);
    int c = buffer->sgetc();
    while (c != End && isBlank(c)) {
        if (c == '\n') ++atLine;
        c = buffer->snextc();
    }
    if (c == End) return false;
    // Line feeds before the field are counted by now; the one after it waits for the next call.
    fieldLine = atLine;
    bool cut = false;
    while (c != End && !isBlank(c)) {
        if (field.size() < limit)
            field += static_cast<char>(c);
        else
            cut = true;
        c = buffer->snextc();
    }
    if (cut) field += "...";
    return true;
}

bool nextFilledLine(std::istream& in, std::string& text, int& line, std::size_t limit) {
    // The peek keeps a last line feed from counting as the start of one more line. The count goes
    // on from the caller's number.
    while (in.good() && in.peek() != std::char_traits<char>::eof()) {
        ++line;
        text = readPiece(in, Separators::Line, limit);
        if (!fieldsOf(text).empty()) return true;
    }
    return false;
}

long long regularFileSize(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return -1;
    // The file may vanish after the check above; the error code then gives -1 and no exception is
    // thrown.
    const std::uintmax_t size = std::filesystem::file_size(name, error);
    return error ? -1 : static_cast<long long>(size);
}

}  // namespace tarnwick
