#ifndef TARNWICK_LOG_FILE_H
#define TARNWICK_LOG_FILE_H

#include <fstream>
#include <string>

namespace tarnwick {

// The run's one log, "pelterra2_win.log" in the working directory at program
// start. Writes to it are silently lost while it is not open (before
// openLogFile, or when it could not be opened).
extern std::ofstream logFile;

constexpr const char* LogFileName = "pelterra2_win.log";

// Opens the log, truncated. The program does so once its command line is
// accepted, so that a refused one leaves an earlier run's log as it was.
void openLogFile();

// Closes the log and opens `path` in its place, truncated; for tests and
// benchmarks that work in a directory of their own.
void reopenLogFile(const std::string& path);

}  // namespace tarnwick

#endif
