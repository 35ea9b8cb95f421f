/*
 * Wraps POSIX and standard library calls for creating, deleting, testing, comparing and writing
 * files. There are two ways to write: rewrite_file overwrites in place and then cuts the file to
 * length, while ReplacingFile fills a neighbouring part file and renames it over the target on
 * closing.
 */
#include "foundation/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace ombrecalc {

int MY_CreateDirectory(const char* path) {
    mkdir(path, 0755);
    return 1;
}

int MY_DeleteFile(const char* path) {
    // Opened for writing as a test only: emptying a file just before removing
    // it would cost the file system a needless truncation.
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        std::remove(path);
    }
    return 1;
}

bool readable_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat about {};
    char first = 0;
    // A folder can be opened for reading, so its type is tested too. An empty file passes, since
    // read returns 0 there and not -1.
    const bool readable = fstat(fd, &about) == 0 && !S_ISDIR(about.st_mode) && read(fd, &first, 1) >= 0;
    close(fd);
    return readable;
}

bool rewrite_file(const std::string& path, std::string_view content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < content.size()) {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    bool ok = written == content.size();
    // Writing 4 bytes over 10 leaves 6 old ones until this cut. The call stands left of the && so
    // that it also runs after a failed write.
    ok = ftruncate(fd, static_cast<off_t>(written)) == 0 && ok;
    return close(fd) == 0 && ok;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code failed;
    return std::filesystem::equivalent(a, b, failed) && !failed;
}

ReplacingFile::ReplacingFile(std::string path)
    : _path(std::move(path)), _part(_path + "." + std::to_string(getpid()) + ".part") {
    _out.open(_part, std::ios::trunc);
}

ReplacingFile::~ReplacingFile() { close(); }

bool ReplacingFile::close() {
    if (_closed) return _out.good();
    _closed = true;
    if (!_out.is_open()) return false;
    _out.close();
    if (!_out.good() || std::rename(_part.c_str(), _path.c_str()) != 0) {
        std::remove(_part.c_str());
        // Marks the stream as failed so that a repeated close, which returns the stream's state,
        // keeps answering false after a failed rename.
        _out.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

}  // namespace ombrecalc
