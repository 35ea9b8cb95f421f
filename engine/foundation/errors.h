#ifndef OMBRECALC_ERRORS_H
#define OMBRECALC_ERRORS_H

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"

namespace ombrecalc {

// The level of a report.
enum ErrorType { WARNING = 0, ERROR = 1, MEMORY = 2, INFO = 3, DEBUG = 4 };

// Thrown after a MEMORY report while the log is open.
enum ExceptionType { NOT_ENOUGH_MEMORY = 0 };

// The engine's numbered-message reporter. A report names its level, the
// reporting operation and a message code; while the log is open it becomes
// one numbered line on the current message stream, echoed into the result
// stream when one is attached. With the log closed every report is dropped.
class Errors {
public:
    static constexpr int message_count = 209;

    Errors();
    ~Errors();
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;

    // Replaces the log stream by a new one on name (appending or truncating)
    // and points the message stream at it, even when the open failed.
    void init_log_file(const my_string& name, bool append);
    // Closes the log file; the log still counts as open.
    void CloseLog_file();
    void error(ErrorType level, my_string where, int code);

    // The first ERROR report since the last forget_first_error, kept whether
    // or not the log is open, so that a refused input can be explained.
    struct FirstError {
        bool met = false;
        std::string where;
        std::string text;
    };
    void forget_first_error() { _first_error = FirstError{}; }
    const FirstError& first_error() const { return _first_error; }

    bool log_is_open() const { return _log_open != 0; }
    // The text of message `code`; empty outside the table.
    const char* message_text(int code) const {
        return code >= 0 && code < _messages.count() ? _messages[code].c_str() : "";
    }
    const my_string& log_file_name() const { return _log_name; }
    // Not owned; null detaches.
    void set_result_stream(std::fstream* stream) { _result = stream; }
    std::fstream* result_stream() const { return _result; }

private:
    int _log_open = 0;
    std::ofstream* _log = nullptr;
    my_string _log_name;
    MY_TArrayAsVector<my_string> _messages;
    std::fstream* _result = nullptr;
    FirstError _first_error;
};

extern Errors E;

// Bad input that the numbered messages cannot name (which sample, line or
// key, and the value met): one line "ombrecalc: " and the text on standard
// error, whether or not the log is open, since the run then fails.
void report_bad_input(const std::string& text);

// While it lives, every line written to the message stream also goes into
// its text (the stream itself still receives it); the stream is given back
// at the end.
class MessageRecord {
public:
    MessageRecord();
    ~MessageRecord();
    MessageRecord(const MessageRecord&) = delete;
    MessageRecord& operator=(const MessageRecord&) = delete;

    std::string text() const;

private:
    class Tee;
    std::ostream* _saved;
    std::unique_ptr<Tee> _tee;
    std::unique_ptr<std::ostream> _stream;
};

// The current message stream. Until a log is opened it points at a stream
// that discards everything, so it is never null.
extern std::ostream* _AOS_;
std::ostream& discarding_stream();

}  // namespace ombrecalc

#endif
