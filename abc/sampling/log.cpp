/*
 * Switches the log file on and off; isFile turns true only after a successful open, so a failed
 * one leaves the console alone.
 */
#include "sampling/log.h"

#include "sampling/exception.h"

namespace kestrune {

void TLog::openFile(const my_string& name) {
    // Lets a second call change files, since opening a stream that is still open fails.
    close();
    filename = name;
    file.clear();
    file.open(name.c_str(), std::ios::out | std::ios::trunc);
    if (!file.is_open()) throw TException("Unable to open logfile '" + name + "'!", _FATAL_ERROR);
    isFile = true;
}

void TLog::close() {
    if (isFile) file.close();
    isFile = false;
}

}  // namespace kestrune
