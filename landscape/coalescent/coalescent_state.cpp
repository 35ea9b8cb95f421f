#include "coalescent/coalescent_state.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "world/log_file.h"

namespace tarnwick {

TDemeCollection* CurrentDemeCollection = nullptr;
int HistoryGeneration = 0;
int TotalLocusLineages = 0;
int NumMigrationEvents = 0;
bool RecombinationActive = false;
int NodeCounter = 0;
int NumLoci = 0;

void (*DiscardUnfinishedSimulation)() = nullptr;
void (*WritingSimulationFile)(const std::string&) = nullptr;

void coalescentOutOfMemory(const char* line) {
    logFile << line << std::endl;
    // The reason without the line ends around it, and without allocating.
    const char* first = line;
    while (*first == '\n') ++first;
    const char* end = first + std::strlen(first);
    while (end > first && end[-1] == '\n') --end;
    std::cerr << "ERROR: ";
    std::cerr.write(first, end - first) << std::endl;
    if (DiscardUnfinishedSimulation) DiscardUnfinishedSimulation();
    std::exit(1);
}

}  // namespace tarnwick
