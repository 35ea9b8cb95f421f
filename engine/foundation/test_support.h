#ifndef OMBRECALC_FOUNDATION_TEST_SUPPORT_H
#define OMBRECALC_FOUNDATION_TEST_SUPPORT_H

// Helpers for the unit tests of the engine: a scratch folder and a capture of
// the reporter's output. Not part of the library.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace test_support {

// A fresh temporary folder, removed again at the end; optionally the working
// directory while it lives.
class ScratchFolder {
public:
    explicit ScratchFolder(bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombrecalc-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        dir = pattern;
        if (enter) {
            previous = std::filesystem::current_path();
            std::filesystem::current_path(dir);
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!previous.empty()) std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (dir / name).string(); }
    const std::filesystem::path& path() const { return dir; }

private:
    std::filesystem::path dir;
    std::filesystem::path previous;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Opens the reporter's log in a scratch folder and points the message stream
// at a string, so that reports and detail lines can be read back in order.
// Closes the log again at the end.
class ReportCapture {
public:
    ReportCapture() {
        E.init_log_file(my_string((folder / "log.txt").c_str()), false);
        _AOS_ = &captured;
    }
    ~ReportCapture() {
        E.init_log_file(my_string(""), false);
        _AOS_ = &discarding_stream();
    }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    std::string text() const { return captured.str(); }
    std::vector<std::string> lines() const { return lines_of(captured.str()); }
    void clear() { captured.str(""); }

private:
    ScratchFolder folder;
    std::ostringstream captured;
};

// Points the message stream at a string while the reporter's log stays as it
// is (closed, normally), for the lines that bypass the reporter.
class MessageStreamCapture {
public:
    MessageStreamCapture() : saved(_AOS_) { _AOS_ = &captured; }
    ~MessageStreamCapture() { _AOS_ = saved; }
    MessageStreamCapture(const MessageStreamCapture&) = delete;
    MessageStreamCapture& operator=(const MessageStreamCapture&) = delete;

    std::string text() const { return captured.str(); }

private:
    std::ostream* saved;
    std::ostringstream captured;
};

// The parts of one report line: running number, level tag, level number,
// operation and text.
struct Report {
    int number = -1;
    std::string level;
    int level_number = -1;
    std::string where;
    std::string text;
};

inline bool parse_report(const std::string& line, Report& r) {
    std::size_t hash = line.find(" #[");
    std::size_t level_end = line.find(" # ", hash + 3);
    std::size_t bracket = line.find("] from function \"", level_end);
    std::size_t quote_end = line.find("\" : ", bracket + 17);
    if (hash == std::string::npos || level_end == std::string::npos || bracket == std::string::npos ||
        quote_end == std::string::npos)
        return false;
    r.number = std::atoi(line.substr(0, hash).c_str());
    r.level = line.substr(hash + 3, level_end - hash - 3);
    r.level_number = std::atoi(line.substr(level_end + 3, bracket - level_end - 3).c_str());
    r.where = line.substr(bracket + 17, quote_end - bracket - 17);
    r.text = line.substr(quote_end + 4);
    return true;
}

// The message codes of the reports a capture holds, in order; a text that
// several codes share counts as the first of them.
inline std::vector<int> report_codes(const ReportCapture& capture) {
    std::vector<int> codes;
    for (const std::string& line : capture.lines()) {
        Report r;
        if (!parse_report(line, r)) continue;
        for (int code = 0; code < Errors::message_count; ++code)
            if (r.text == E.message_text(code)) {
                codes.push_back(code);
                break;
            }
    }
    return codes;
}

}  // namespace test_support

#endif
