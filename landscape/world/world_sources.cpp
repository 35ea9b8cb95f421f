#include <utility>

#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick {

bool World::UpdateSources() { return IOUtils.loadPopulationSources(Settings); }

bool World::SortSourcesByExpansionTime() {
    PopulationVector& sources = IOUtils.PopVector;
    for (int a = 0; a < sources.numSources; ++a)
        for (int b = a + 1; b < sources.numSources; ++b)
            if (sources[b].expansionTime < sources[a].expansionTime) std::swap(sources[a], sources[b]);
    return true;
}

bool World::CheckSource(int time) {
    PopulationVector& sources = IOUtils.PopVector;
    bool anyAtTime = false;
    for (int k = 0; k < sources.numSources; ++k) {
        if (sources[k].expansionTime != time) continue;
        anyAtTime = true;
        // Each placement takes the source at nextSource: sorted, and every
        // earlier generation done, it is this one.
        if (time == 0) {
            const bool overflow = Settings.parameterExists("AllowSourcePopulationOverflow") &&
                                  Settings.getdoubleParameter("AllowSourcePopulationOverflow", false) == 0;
            IOUtils.placePopulationSources(WorldMatrix, Settings, overflow);
        } else {
            IOUtils.generateSourceFromOtherLayer(WorldMatrix, Settings);
        }
    }
    if (time == 0 && !anyAtTime) logFile << "ERROR{World::CheckSource}: No population source at time 0!" << std::endl;
    return true;
}

}  // namespace tarnwick
