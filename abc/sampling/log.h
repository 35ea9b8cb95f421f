/*
 * Sends the run's messages to two places through one private helper, both, which applies the same
 * formatting function to each stream. The flag isFile decides whether the file takes part;
 * openFile and close change it, and the file-only methods drop their text while it is false.
 */
#ifndef KESTRUNE_LOG_H
#define KESTRUNE_LOG_H

#include <fstream>
#include <iostream>

#include "sampling/my_string.h"

namespace kestrune {

// The run's log: every line goes to the log file, when one is open, and then
// to the console.
class TLog {
public:
    TLog() : isFile(false) {}
    ~TLog() { close(); }
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    void openFile(const my_string& name);
    void close();
    bool hasFile() const { return isFile; }

    template <typename T> void write(const T& x) { both([&](std::ostream& os) { os << x << std::endl; }); }
    template <typename T> void flush(const T& x) { both([&](std::ostream& os) { os << x << std::flush; }); }
    template <typename T> void warning(const T& x) {
        both([&](std::ostream& os) { os << "WARNING: " << x << std::endl; });
    }
    // The carriage return makes the next text overwrite the current console line, as progress
    // displays need; the file keeps every version.
    template <typename T> void overFlush(const T& x) { both([&](std::ostream& os) { os << '\r' << x << std::flush; }); }
    template <typename T> void overWrite(const T& x) { both([&](std::ostream& os) { os << '\r' << x << std::endl; }); }
    void newLine() { both([](std::ostream& os) { os << std::endl; }); }
    template <typename T> void writeFileOnly(const T& x) {
        if (isFile) file << x << std::endl;
    }
    template <typename T> void flushFileOnly(const T& x) {
        if (isFile) file << x << std::flush;
    }

private:
    bool isFile;
    my_string filename;
    std::ofstream file;

    // Runs the function once per stream, so it must not use up or change what it prints.
    template <typename F> void both(F out) {
        if (isFile) out(file);
        out(std::cout);
    }
};

}  // namespace kestrune

#endif
