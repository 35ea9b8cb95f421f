// The pairwise comparisons of the populations of an AMOVA.

#include "comparisons/amova.h"

namespace ombrecalc {

// Pairwise distances, their tests and the Mantel test that follows them
// are not computed yet: nothing is compared and SumStat's pairwise vectors
// stay as they are.
int Amova::CalcPairDist() { return 1; }

}  // namespace ombrecalc
