/*
 * Holds the run's one log stream and empties whichever file it is pointed at.
 */
#include "world/log_file.h"

namespace tarnwick {

std::ofstream logFile;

void openLogFile() { reopenLogFile(LogFileName); }

void reopenLogFile(const std::string& path) {
    logFile.close();
    logFile.clear();
    logFile.open(path, std::ios::out | std::ios::trunc);
}

}  // namespace tarnwick
