#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick {

// The climate and sea-level series are not read yet: a world with an LGM
// vegetation map cannot be built, and a run never reaches a climate step.

bool World::AllocateAndLoadAllVostokData(const int&) {
    logFile << "      ERROR: {World::AllocateAndLoadAllVostokData()} [problem with loading Vostok data]" << std::endl;
    return false;
}

bool World::LoadSeaLevelData() { return false; }

bool World::applyClimate(bool) {
    logFile << "ERROR{World::SimulateWorld}: no climate series are loaded for the LGM vegetation map" << std::endl;
    return false;
}

}  // namespace tarnwick
