#include "world/globals.h"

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

void releaseMigrationRateByGeneration() {
    delete[] MigrationRateByGeneration;
    MigrationRateByGeneration = nullptr;
}

}  // namespace tarnwick
