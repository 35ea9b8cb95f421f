/*
 * Constructs RFLP samples and resets their counts, results and site flags; both constructors go
 * through initialize_RFLP, and the second then copies the base data of its source over that clean
 * state.
 */
#include "samples/popul_rflp.h"

namespace ombrecalc {

PopulRFLP::PopulRFLP() { initialize_RFLP(); }

PopulRFLP::PopulRFLP(const Population& source) : PopulRFLP() {
    if (&source != this) Population::operator=(source);
}

void PopulRFLP::initialize_RFLP() {
    PopGenetics::initialize();
    meanGeneDiversity = meanGeneDiversitySd = meanPairwiseDiff = 0.0;
    numSites = numIndels = numIndelSites = numSubstitutionSites = 0;
    lastNumDifferences = lastNumComparedSites = 0;
    lastDistance = lastDistanceVariance = 0.0;
    distanceMethod = 0;
    deletionWeight = 1.0;
    substitutionSiteFlags.clear();
    indelSiteFlags.clear();
}

}  // namespace ombrecalc
