#include "sampling/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrune {

bool readWholeLine(std::istream& in, std::string& line) {
    line.clear();
    if (in.fail() || in.eof()) return false;
    std::getline(in, line);
    size_t start = line.find_first_not_of(" \t\r");
    line.erase(0, start == std::string::npos ? line.size() : start);
    return true;
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        pos = line.find_first_not_of(" \t\r", pos);
        if (pos == std::string::npos) break;
        size_t end = line.find_first_of(" \t\r", pos);
        if (end == std::string::npos) end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

std::vector<my_string> splitList(my_string list, char separator) {
    std::vector<my_string> elements;
    while (!list.empty()) {
        elements.push_back(list.extract_sub_str(separator));
        list.remove(0, 1);
    }
    return elements;
}

RewriteResult rewriteFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return RewriteResult::cannotOpen;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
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
    if (close(fd) != 0) ok = false;
    return ok ? RewriteResult::done : RewriteResult::cannotWrite;
}

}  // namespace kestrune
