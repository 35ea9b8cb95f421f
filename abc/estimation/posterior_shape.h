#ifndef KESTRUNE_POSTERIOR_SHAPE_H
#define KESTRUNE_POSTERIOR_SHAPE_H

#include <vector>

#include "newmat.h"

namespace kestrune {

// What the mixture of peaks that makes a posterior tells of its own trust,
// per parameter on the unit scale.
struct TParameterShape {
    // The share of each peak's variance under the regression that is the
    // prior peak's own rather than the statistics' information: near 1 a
    // peak is as wide as diracPeakWidth makes it, near 0 as the statistics
    // do.
    double ownWidth = 0.0;
    // The share of the posterior's mass that lies beyond the parameter's
    // range [0, 1], where no simulation was drawn.
    double beyond = 0.0;
    // How far the mean of this parameter's posterior moves, in its s.d.,
    // once the mass beyond the range of the parameter `shiftedBy` (from 0)
    // is left out: the marginal keeps that mass, through the correlation of
    // the two.
    double shift = 0.0;
    int shiftedBy = -1;
};

// weights: one per peak (any positive scale); means: numParams values per
// peak; T: the covariance of every peak under the regression; peakVariance:
// the variance of the peaks of the prior (diracPeakWidth).
std::vector<TParameterShape> posteriorShape(const std::vector<double>& weights, const std::vector<double>& means,
                                            const NEWMAT::Matrix& T, double peakVariance);

}  // namespace kestrune

#endif
