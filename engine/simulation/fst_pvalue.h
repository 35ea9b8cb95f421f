#ifndef OMBRECALC_FST_PVALUE_H
#define OMBRECALC_FST_PVALUE_H

#include "foundation/my_array_as_vector.h"

namespace ombrecalc {

// How extreme an observed F-statistic F is among simulated loci of
// heterozygosity near H: the smaller tail probability of the density of the
// simulated F-statistics (stat) given the heterozygosity (het, the same
// loci in the same order), estimated with Epanechnikov kernels of
// bandwidths bwF and bwH and integrated by the midpoint rule over `bins`
// steps per tail: from 0 (or from F - 0.1 for a negative F) up to F, and
// from F up to 1. 0 when no simulated locus lies within bwH of H, when F
// lies beyond every such locus' f + bwF, or when bins < 1.
double calcFSTpvalue(double F, const MY_TArrayAsVector<double>& het, const MY_TArrayAsVector<double>& stat,
                     double bwF, double H, double bwH, int bins);

}  // namespace ombrecalc

#endif
