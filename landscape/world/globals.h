#ifndef TARNWICK_GLOBALS_H
#define TARNWICK_GLOBALS_H

// The program-wide handles of the one World, through which cell updates, the
// genetic simulation and the window reach it (one thread, no locking). Set
// when the World allocates its grid; cleared when that World goes.

namespace tarnwick {

class World;
class cell;
class CellGrid;
class StateDB;
class TSettings;

extern World* TheWorld;
extern CellGrid* WorldMatrixPtr;
extern StateDB* StateDBPtr;
extern int NumRowsGlobal;
extern int NumColsGlobal;
extern TSettings* GlobalSettings;
// 0 .. EndTime; advanced by the generation loop.
extern int CurrentGeneration;
// Years; starts at RealBPTime and advances by GenerationTime a generation.
extern int CurrentTime;

// Processor time in milliseconds, for the durations of builds and runs.
double processorMilliseconds();

// Per generation, the lattice migration rate of a run with the efficient
// lattice; null outside such a run.
extern float* MigrationRateByGeneration;
// Frees the table and sets it to null; safe when it is null.
void releaseMigrationRateByGeneration();

}  // namespace tarnwick

#endif
