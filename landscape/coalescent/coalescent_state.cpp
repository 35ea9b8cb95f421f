/*
 * Defines the shared run state with its starting values, and the throw that reports a table or
 * node memory could not hold.
 */
#include "coalescent/coalescent_state.h"

namespace tarnwick {

TDemeCollection* CurrentDemeCollection = nullptr;
int HistoryGeneration = 0;
int TotalLocusLineages = 0;
int NumMigrationEvents = 0;
bool RecombinationActive = false;
int NodeCounter = 0;
int NumLoci = 0;

void coalescentOutOfMemory(const char* line) { throw CoalescentMemoryFailure(line); }

}  // namespace tarnwick
