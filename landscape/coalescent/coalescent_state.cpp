#include "coalescent/coalescent_state.h"

#include <cstdlib>
#include <ostream>

#include "world/log_file.h"

namespace tarnwick {

TDemeCollection* CurrentDemeCollection = nullptr;
int HistoryGeneration = 0;
int TotalLocusLineages = 0;
int NumMigrationEvents = 0;
bool RecombinationActive = false;
int NodeCounter = 0;
int NumLoci = 0;

void coalescentOutOfMemory(const char* line) {
    logFile << line << std::endl;
    std::exit(1);
}

}  // namespace tarnwick
