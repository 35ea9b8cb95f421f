/*
 * Small helpers for text files, independent of one another: reading lines, skipping a byte order
 * mark, refusing directories, splitting lists and rewriting a file in place.
 */
#include "sampling/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sampling/exception.h"
#include "sampling/tokenizer.h"

namespace kestrune {

bool readWholeLine(std::istream& in, std::string& line) {
    line.clear();
    // Tested before reading, so a last line without a line end still counts. A file that ends in a
    // line end yields one more, empty line.
    if (in.fail() || in.eof()) return false;
    std::getline(in, line);
    line.erase(0, line.size() - withoutLeading(line, TSeparators::white).size());
    return true;
}

namespace {
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark) text.remove_prefix(byteOrderMark.size());
    return text;
}

void skipByteOrderMark(std::istream& in) {
    for (std::size_t i = 0; i < byteOrderMark.size(); ++i) {
        // peek gives bytes as 0 to 255, while a plain char may be negative, hence the cast.
        if (in.peek() != static_cast<unsigned char>(byteOrderMark[i])) {
            // Only a whole mark is skipped: the bytes read go back.
            in.clear();
            in.seekg(-static_cast<std::streamoff>(i), std::ios::cur);
            return;
        }
        in.get();
    }
}

void refuseDirectory(const char* name) {
    struct stat info;
    // A name that does not exist passes; the caller's own opening reports it.
    if (stat(name, &info) == 0 && S_ISDIR(info.st_mode))
        throw TException("'" + shownInMessage(name) + "' is a directory, not a file!", _FATAL_ERROR);
}

std::vector<my_string> splitList(my_string list, char separator) {
    std::vector<my_string> elements;
    while (!list.empty()) {
        elements.push_back(list.extract_sub_str(separator));
        // Drops the separator, so a list that ends in one gives no empty last element.
        list.remove(0, 1);
    }
    return elements;
}

RewriteResult rewriteFile(const char* path, const std::string& text) {
    // Opened without truncation: the old text is overwritten from its start.
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return RewriteResult::cannotOpen;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        // A write may take only part of the text, so the next one continues at done.
        ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // Cut only what an earlier, longer text left: a truncation costs a
    // journal entry even when it changes nothing.
    struct stat info;
    off_t size = static_cast<off_t>(text.size());
    if (ok && (fstat(fd, &info) != 0 || (info.st_size > size && ftruncate(fd, size) != 0))) ok = false;
    // Closing can still report a failed write, and is needed after an error too.
    if (close(fd) != 0) ok = false;
    return ok ? RewriteResult::done : RewriteResult::cannotWrite;
}

}  // namespace kestrune
