#ifndef TARNWICK_POPULATION_SOURCE_H
#define TARNWICK_POPULATION_SOURCE_H

#include <memory>
#include <string>

#include "world/my_string.h"
#include "world/settings.h"

namespace tarnwick {

// A named point where individuals of one layer enter the map at a given
// generation. The forward simulation uses the place, the size, the layer and
// the expansion time; the genetic simulation also the resizes, the
// bottleneck and the migration before the expansion.
class PopulationSource {
public:
    virtual ~PopulationSource() = default;

    float latitude = 0;   // y, in the grid header's units
    float longitude = 0;  // x
    int initialSize = 0;
    my_string name;
    // 0 or less: no resize before the expansion.
    int sizeBeforeExpansion = 0;
    int bottleneckDuration = 0;  // generations
    // 0 or less: no bottleneck.
    int sizeBeforeBottleneck = 0;
    float migrationBeforeExpansion = 0;
    int layer = 0;
    // Generation at which the source enters the map; 0 = before the first.
    int expansionTime = 0;
    // demeIndex of the cell it was placed in; -1 until placed.
    int cellDemeIndex = -1;
    // The line of the source file that gives it.
    int line = 0;
};

// The population sources of a run, in the order the run sorts them into.
class PopulationVector {
public:
    virtual ~PopulationVector() = default;

    std::unique_ptr<PopulationSource[]> Pop_vector;
    int numSources = 0;
    // The next source to place, also the number of placements tried since
    // the start of the run.
    int nextSource = 0;

    PopulationSource& operator[](int k) { return Pop_vector[k]; }

    // Reads the source file (a count, then ten white-space separated fields a
    // source: name, initial size, latitude, longitude, size before the
    // expansion, bottleneck duration, size before the bottleneck, migration
    // before the expansion, layer, expansion time), logging the count, each
    // source's line and the first check that fails. Gives the number of
    // sources, or 0 when the file cannot be opened, its count is below 1 or a
    // source fails its checks (EndTime and, for bottlenecks with several
    // first-layer sources, TauValue are read from the settings). Every field
    // must read whole (an integer may be written as an integral real), a
    // field that begins with '#' starts a comment to the end of its line, and
    // the file must hold the sources it announces, no fewer and no more; a
    // refusal leaves its
    // reason, naming the file and the line, in `refusal`. Ends the program
    // with status 1 when the array cannot be had.
    int readPopVector(const my_string& fileName, TSettings& settings);
    std::string refusal;
};

}  // namespace tarnwick

#endif
