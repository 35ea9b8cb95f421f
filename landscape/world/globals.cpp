/*
 * Defines the shared handles and counters in their state before any World exists, with the
 * processor clock and the release of the lattice table.
 */
#include "world/globals.h"

#include <ctime>

namespace tarnwick {

World* TheWorld = nullptr;
CellGrid* WorldMatrixPtr = nullptr;
StateDB* StateDBPtr = nullptr;
int NumRowsGlobal = 0;
int NumColsGlobal = 0;
TSettings* GlobalSettings = nullptr;
int CurrentGeneration = 0;
int CurrentTime = 0;
float* MigrationRateByGeneration = nullptr;

double processorMilliseconds() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

void releaseMigrationRateByGeneration() {
    // Deleting null does nothing, and the reset below makes a repeated call harmless.
    delete[] MigrationRateByGeneration;
    MigrationRateByGeneration = nullptr;
}

}  // namespace tarnwick
