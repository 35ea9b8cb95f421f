#ifndef KESTRUNE_TEXT_LINE_READER_H
#define KESTRUNE_TEXT_LINE_READER_H

#include <cstdio>
#include <string_view>
#include <vector>

namespace kestrune {

// Reads a text file line by line in large blocks. Lines come whole, however
// long they are; the line feed is not part of the line.
class TTextLineReader {
public:
    TTextLineReader() = default;
    ~TTextLineReader() { close(); }
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // False when the file cannot be opened; a directory raises the error of
    // refuseDirectory.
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

}  // namespace kestrune

#endif
