#include "project/project.h"

namespace ombrecalc {

// The scan for loci under selection comes with the simulation-based
// inference; until then the population level runs without it.
void Project::detectSelectedLociFromFSTHetComparison(bool) {}

}  // namespace ombrecalc
