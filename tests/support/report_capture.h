#ifndef TEST_SUPPORT_REPORT_CAPTURE_H
#define TEST_SUPPORT_REPORT_CAPTURE_H

// For the tests of ombrecalc's library: reading back what its reporter
// writes.
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/my_string.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace test_support {

// Opens the reporter's log in a scratch folder and points the message stream
// at a string, so that reports and detail lines can be read back in order.
// Closes the log again at the end.
class ReportCapture {
public:
    ReportCapture() {
        ombrecalc::E.init_log_file(ombrecalc::my_string((folder / "log.txt").c_str()), false);
        ombrecalc::_AOS_ = &captured;
    }
    ~ReportCapture() {
        ombrecalc::E.init_log_file(ombrecalc::my_string(""), false);
        ombrecalc::_AOS_ = &ombrecalc::discarding_stream();
    }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    std::string text() const { return captured.str(); }
    std::vector<std::string> lines() const { return splitLines(captured.str()); }
    void clear() { captured.str(""); }

private:
    ScratchDir folder;
    std::ostringstream captured;
};

// Points the message stream at a string while the reporter's log stays as it
// is (closed, normally), for the lines that bypass the reporter.
class MessageStreamCapture {
public:
    MessageStreamCapture() : saved(ombrecalc::_AOS_) { ombrecalc::_AOS_ = &captured; }
    ~MessageStreamCapture() { ombrecalc::_AOS_ = saved; }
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
        for (int code = 0; code < ombrecalc::Errors::message_count; ++code)
            if (r.text == ombrecalc::E.message_text(code)) {
                codes.push_back(code);
                break;
            }
    }
    return codes;
}

}  // namespace test_support

#endif
