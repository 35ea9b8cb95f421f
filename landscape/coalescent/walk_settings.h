#ifndef TARNWICK_WALK_SETTINGS_H
#define TARNWICK_WALK_SETTINGS_H

namespace tarnwick {

class TSettings;

// The settings the backward walks read, read once for a genetic run.
struct WalkSettings {
    // The generation of the samples, where the walk starts.
    int endTime = 0;
    // The bound of generations walked.
    int maxGenerations = 0;
    // Several sources: the generation (below 0) at which the demes left are
    // merged, and the merged deme's size (0: the source's own).
    int tau = 0;
    int ancestralSize = 0;
    // AllowSourcePopulationOverflow given as 0: the lineages of cells that
    // took a source's overflow go back to it at generation 1.
    bool gatherOverflow = false;
    // Two layers: PropFile, whose value other than 0 has moves recorded on
    // the nodes, and 1 the proportion files written.
    int propFile = 0;
};

// Reads them for a run of `layers` layers, with several sources or one: a
// key that is required there (EndTime, MaxNumGenerations, TauValue;
// GenerationTime with one source and layer, AncestralSize with several
// sources, PropFile with two layers) and missing, or a value that does not
// read, throws TException naming the key.
WalkSettings readWalkSettings(TSettings& settings, int layers, bool severalSources);

}  // namespace tarnwick

#endif
