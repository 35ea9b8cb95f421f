/*
 * Serves lines as views into one growing buffer, in which begin and end bound the bytes read but
 * not yet handed out. nextLine looks for a line feed there and calls refill when it finds none.
 * Since refill moves or reallocates the bytes, a view lasts only until the next call.
 */
#include "estimation/text_line_reader.h"

#include "sampling/text_lines.h"

#include <cstring>
#include <sys/stat.h>

namespace kestrune {

namespace {

constexpr size_t blockSize = 1 << 20;

}  // namespace

bool TTextLineReader::open(const char* fileName) {
    close();
    refuseDirectory(fileName);
    file = std::fopen(fileName, "rb");
    if (!file) return false;
    struct stat info;
    // Pipes and other non-regular files have no meaningful size, so they get -1.
    size = (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) ? static_cast<long long>(info.st_size) : -1;
    buffer.resize(blockSize);
    begin = end = 0;
    atEof = false;
    return true;
}

void TTextLineReader::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

// Moves the unread part to the front and reads more behind it, growing the
// buffer when one line fills it.
bool TTextLineReader::refill() {
    if (atEof || !file) return false;
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    // Without room fread would be asked for 0 bytes, and its 0 would pass for the end of the file.
    if (end == buffer.size()) buffer.resize(buffer.size() * 2);
    size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
    if (got == 0) {
        atEof = true;
        return false;
    }
    end += got;
    return true;
}

bool TTextLineReader::nextLine(std::string_view& line) {
    size_t searched = begin;
    for (;;) {
        const char* start = buffer.data() + searched;
        const void* lf = std::memchr(start, '\n', end - searched);
        if (lf) {
            size_t pos = static_cast<const char*>(lf) - buffer.data();
            line = std::string_view(buffer.data() + begin, pos - begin);
            begin = pos + 1;
            return true;
        }
        // Kept relative to begin because refill shifts the data: with begin 900 and end 1000, the
        // search resumes at 100.
        size_t offset = end - begin;
        if (!refill()) break;
        searched = begin + offset;
    }
    // A final line feed yields no extra empty line.
    if (begin == end) return false;
    line = std::string_view(buffer.data() + begin, end - begin);
    begin = end;
    return true;
}

}  // namespace kestrune
