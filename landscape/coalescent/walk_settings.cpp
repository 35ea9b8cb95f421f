/*
 * Fills one WalkSettings from the run's settings. Keys that apply only to certain runs are read
 * under a condition, and fields not read keep their defaults of 0.
 */
#include "coalescent/walk_settings.h"

#include "world/settings.h"

namespace tarnwick {

WalkSettings readWalkSettings(TSettings& settings, int layers, bool severalSources) {
    WalkSettings walk;
    walk.endTime = settings.getintParameter("EndTime", true);
    walk.maxGenerations = settings.getintParameter("MaxNumGenerations", true);
    walk.tau = settings.getintParameter("TauValue", true);
    // Read for its check only: the walk counts generations, not years.
    if (layers == 1 && !severalSources) settings.getintParameter("GenerationTime", true);
    if (severalSources) walk.ancestralSize = settings.getintParameter("AncestralSize", true);
    if (layers > 1) walk.propFile = settings.getintParameter("PropFile", true);
    // The key is optional, so its presence is tested first; absent or nonzero, it leaves the flag
    // false.
    walk.gatherOverflow = settings.parameterExists("AllowSourcePopulationOverflow") &&
                          settings.getdoubleParameter("AllowSourcePopulationOverflow", false) == 0.0;
    return walk;
}

}  // namespace tarnwick
