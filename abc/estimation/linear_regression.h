#ifndef KESTRUNE_LINEAR_REGRESSION_H
#define KESTRUNE_LINEAR_REGRESSION_H

#include "newmat.h"

namespace kestrune {

// Least-squares fit of the statistics on the parameters, S' = X C' + R.
// X holds one row per simulation (1, then the parameters); S one column per
// simulation. Gives the coefficients C with their intercepts c_zero and
// slopes CHat, the residuals RHat and their covariance SigmaS (divisor n - q).
// A singular X'X raises a TMatrixFault.
void fitLinearRegression(const NEWMAT::Matrix& X, const NEWMAT::Matrix& S, NEWMAT::Matrix& C,
                         NEWMAT::ColumnVector& c_zero, NEWMAT::Matrix& CHat, NEWMAT::Matrix& RHat,
                         NEWMAT::Matrix& SigmaS);

}  // namespace kestrune

#endif
