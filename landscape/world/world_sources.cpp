/*
 * Loads the population sources, orders them by expansion time and puts them into the cells as the
 * run reaches their generation. The methods share the one list in IOUtils.PopVector. It has to be
 * loaded and sorted before CheckSource is called generation by generation, because a placement
 * takes the next source of the list and not the one the loop stands at. GoOnWithoutUnplacedSources
 * looks at positions only: it leaves the list as it is and lets the user decide.
 */
#include <sstream>
#include <string>
#include <utility>

#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick {

bool World::UpdateSources() { return IOUtils.loadPopulationSources(Settings); }

bool World::SortSourcesByExpansionTime() {
    PopulationVector& sources = IOUtils.PopVector;
    // Sources of equal time may trade places: A at 1, B at 1 and C at 0 end as C, B, A, since A is
    // swapped with C.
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
            // The value is read only when the setting is present. The flag is true for 0 alone; a
            // missing setting leaves it false.
            const bool overflow = Settings.parameterExists("AllowSourcePopulationOverflow") &&
                                  Settings.getdoubleParameter("AllowSourcePopulationOverflow", false) == 0;
            IOUtils.placePopulationSources(WorldMatrix, Settings, overflow);
        } else {
            IOUtils.generateSourceFromOtherLayer(WorldMatrix, Settings);
        }
    }
    // A world without a source at time 0 is logged but not stopped: the result is true either way.
    if (time == 0 && !anyAtTime) logFile << "ERROR{World::CheckSource}: No population source at time 0!" << std::endl;
    return true;
}

bool World::GoOnWithoutUnplacedSources() {
    PopulationVector& sources = IOUtils.PopVector;
    const TGridHeader& header = Settings.gridHeader;
    const std::string file = Settings.getParameter("PopDensityFile", true).c_str();
    std::string unplaced;
    for (int k = 0; k < sources.numSources; ++k) {
        const PopulationSource& s = sources[k];
        std::ostringstream why;
        if (!header.contains(s.longitude, s.latitude)) {
            why << s.name << " on line " << s.line << " lies outside the world (easting " << s.longitude
                << ", northing " << s.latitude << "; the map covers eastings " << header.xllcorner << " to "
                << header.xmax << " and northings " << header.yllcorner << " to " << header.ymax << ")";
        } else {
            // Only a position within the header's bounds is turned into a row and column. The cell
            // there may still be missing, a null entry in WorldMatrix.
            int row, col;
            header.placeOf(s.longitude, s.latitude, row, col);
            if (WorldMatrix.at(row, col) == nullptr)
                why << s.name << " on line " << s.line << " lies on no cell of the world (row " << row + 1
                    << ", column " << col + 1 << ")";
        }
        if (!why.str().empty()) unplaced += (unplaced.empty() ? "" : "; ") + why.str();
    }
    if (unplaced.empty()) return true;
    if (Observer->askOkCancel(("One or more population sources of '" + file +
                               "' (PopDensityFile) can not be placed (" + unplaced +
                               "), see " + LogFileName + " for more details. Do you want to continue without them?")
                                  .c_str(),
                              "WARNING: population sources"))
        return true;
    const std::string text = "The run was stopped: population sources of '" + file + "' cannot be placed (" +
                             unplaced + ")";
    logFile << "ERROR{World::SimulateWorld}: " << text << std::endl;
    Observer->messageBox(text.c_str(), "ERROR: population sources");
    return false;
}

}  // namespace tarnwick
