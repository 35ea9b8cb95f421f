#ifndef OMBRECALC_AMOVA_RESULTS_H
#define OMBRECALC_AMOVA_RESULTS_H

namespace ombrecalc {

// The results of one AMOVA: its variance components and fixation indices.
// The AMOVA engine fills it; until then a project keeps an empty record.
class amova_results {
public:
    // The locus the record belongs to in a locus-by-locus AMOVA.
    int locusIndex = 0;
};

}  // namespace ombrecalc

#endif
