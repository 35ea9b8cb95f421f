#ifndef KESTRUNE_MARGINAL_DENSITY_KERNEL_H
#define KESTRUNE_MARGINAL_DENSITY_KERNEL_H

#include <vector>

#include "newmat.h"

namespace kestrune {

// Evaluates the marginal density of statistics vectors for one fitted model:
// the means of every retained simulation's kernel and the normalising
// determinant are worked out once, each evaluation is then one pass over the
// retained simulations.
class TMarginalDensityKernel {
public:
    // D is the covariance of the statistics under the model and D_inv its
    // inverse; the rows of paramMatrix are 1 and the retained parameters.
    TMarginalDensityKernel(const NEWMAT::Matrix& D, const NEWMAT::Matrix& D_inv, const NEWMAT::ColumnVector& c_zero,
                           const NEWMAT::Matrix& CHat, const NEWMAT::Matrix& paramMatrix, long numReadSims);
    TMarginalDensityKernel(const TMarginalDensityKernel&) = delete;
    TMarginalDensityKernel& operator=(const TMarginalDensityKernel&) = delete;

    // The determinant of 2 pi D is 0: densities are then not finite.
    bool determinantIsZero() const { return sign == 0; }
    // Why a density it gave is not a finite number; null when it is one.
    const char* faultOf(double density) const;
    // D and its inverse as given are positive definite: without that even a
    // finite density means nothing.
    bool positiveDefinite() const { return factored && sign > 0; }
    static const char* const notPositiveDefinite;

    // The density of one statistics vector.
    double evaluate(const NEWMAT::ColumnVector& stats) const;
    // The density of independent replicates together: per retained
    // simulation the product of the replicates' kernels, normalised by the
    // determinant raised to the number of replicates.
    double evaluateReplicates(const std::vector<NEWMAT::ColumnVector>& stats) const;

private:
    int m, n;
    long numReadSims;
    const NEWMAT::Matrix& D_inv;
    NEWMAT::Matrix factorT;
    bool factored = false;
    std::vector<double> means;
    int sign = 1;
    double logDet = 0.0;

    // Adds every retained simulation's quadratic form at stats to forms.
    void addForms(const NEWMAT::ColumnVector& stats, std::vector<double>& forms) const;
    double densityFromForms(const std::vector<double>& forms, int replicates) const;
    void transform(const double* in, double* out) const;
    double quadraticForm(const std::vector<double>& r) const;
};

}  // namespace kestrune

#endif
