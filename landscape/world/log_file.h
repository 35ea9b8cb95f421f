#ifndef TARNWICK_LOG_FILE_H
#define TARNWICK_LOG_FILE_H

#include <fstream>
#include <string>

namespace tarnwick {

// The run's one log, "pelterra2_win.log" in the working directory at program
// start, opened (truncated) during static initialisation. Writes to it are
// silently lost when it could not be opened.
extern std::ofstream logFile;

constexpr const char* LogFileName = "pelterra2_win.log";

// Closes the log and opens `path` in its place, truncated; for tests and
// benchmarks that work in a directory of their own.
void reopenLogFile(const std::string& path);

}  // namespace tarnwick

#endif
