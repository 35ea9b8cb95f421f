/*
 * Turns a fitted linear model into a density of statistics vectors, as a sum of Gaussian kernels,
 * one per retained simulation. The constructor prepares the kernel means and the log determinant;
 * an evaluation then collects one quadratic form per simulation and converts the forms to a
 * density in a single final step. When the inverse covariance has a Cholesky factor, means and
 * statistics are both held in factored coordinates; otherwise both stay as given and the full
 * quadratic form is used.
 */
#include "estimation/marginal_density_kernel.h"

#include <cmath>
#include <limits>

#include "newmatap.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

namespace {

constexpr double twoPi = 6.283185307179586;

}  // namespace

const char* const TMarginalDensityKernel::notPositiveDefinite =
    "the covariance of the statistics under the model is not positive definite";

// The member D_inv is a reference, so the caller's matrix has to outlive this object. CHat and
// paramMatrix are only read here.
TMarginalDensityKernel::TMarginalDensityKernel(const Matrix& D, const Matrix& D_inv, const ColumnVector& c_zero,
                                               const Matrix& CHat, const Matrix& paramMatrix, long numReadSims)
    : m(D.Nrows()), n(paramMatrix.Nrows()), numReadSims(numReadSims), D_inv(D_inv) {
    int q = CHat.Ncols();
    means.assign(static_cast<size_t>(n) * m, 0.0);
    const double* X = paramMatrix.Store();
    for (int j = 0; j < n; ++j) {
        // The matrix is stored row by row with q + 1 values per simulation; the extra 1 skips the
        // leading one.
        const double* theta = X + static_cast<size_t>(j) * (q + 1) + 1;
        double* mu = &means[static_cast<size_t>(j) * m];
        for (int i = 0; i < m; ++i) {
            double v = c_zero(i + 1);
            for (int p = 0; p < q; ++p) v += CHat(i + 1, p + 1) * theta[p];
            mu[i] = v;
        }
    }
    // With a factor L of D_inv (L L' = D_inv) every quadratic form is a
    // sum of squares of L'(s - m_j); the factored means are kept.
    try {
        NEWMAT::SymmetricMatrix S(m);
        S << D_inv;
        NEWMAT::LowerTriangularMatrix L = NEWMAT::Cholesky(S);
        factorT = L.t();
        factored = true;
        std::vector<double> transformed(means.size());
        for (int j = 0; j < n; ++j)
            transform(&means[static_cast<size_t>(j) * m], &transformed[static_cast<size_t>(j) * m]);
        // Swapped in only once all means are transformed, so that factored and the coordinates of
        // means agree. After a failed factorisation the means stay untransformed.
        means.swap(transformed);
    } catch (const RBD_COMMON::BaseException&) {
        factored = false;
    }
    // Scaling D by 2 pi multiplies its determinant by (2 pi)^m, so logDet already holds the whole
    // Gaussian constant.
    Matrix scaled = D * twoPi;
    NEWMAT::LogAndSign ld = scaled.LogDeterminant();
    sign = ld.Sign();
    logDet = sign == 0 ? -std::numeric_limits<double>::infinity() : ld.LogValue();
}

// Adds to forms, which needs n entries set to 0 by the caller. Summing forms over replicates
// multiplies their kernels.
void TMarginalDensityKernel::addForms(const ColumnVector& stats, std::vector<double>& forms) const {
    std::vector<double> s(m), r(m);
    for (int i = 0; i < m; ++i) s[i] = stats(i + 1);
    if (factored) {
        std::vector<double> ts(m);
        transform(s.data(), ts.data());
        s.swap(ts);
    }
    for (int j = 0; j < n; ++j) {
        const double* mu = &means[static_cast<size_t>(j) * m];
        for (int i = 0; i < m; ++i) r[i] = s[i] - mu[i];
        double form = 0.0;
        if (factored)
            for (double x : r) form += x * x;
        else
            form = quadraticForm(r);
        forms[j] += form;
    }
}

double TMarginalDensityKernel::densityFromForms(const std::vector<double>& forms, int replicates) const {
    if (n == 0) return 0.0;
    double minForm = std::numeric_limits<double>::infinity();
    for (double form : forms)
        if (form < minForm) minForm = form;
    double sum = 0.0;
    bool finiteMin = std::isfinite(minForm);
    // Taken relative to the smallest form, the largest term is 1. Forms 2000 and 2002 would both
    // underflow directly, but here give 1 + exp(-1) = 1.368; minForm is put back below.
    for (double form : forms) sum += std::exp(-0.5 * (finiteMin ? form - minForm : form));
    if (sign < 0) return std::numeric_limits<double>::quiet_NaN();
    // Gives infinity, or no number if the numerator is 0 as well; faultOf() reports either as a
    // zero determinant.
    if (sign == 0) return (finiteMin ? sum * std::exp(-0.5 * minForm) : sum) / 0.0;
    // Kept in logarithms so that neither the determinant, raised to the
    // number of replicates, nor the exponentials leave the range of a double.
    double logNorm = 0.5 * replicates * logDet;
    // The sum was then taken from unshifted forms, so there is no minForm to put back.
    if (!finiteMin) return sum / (std::exp(logNorm) * static_cast<double>(numReadSims));
    // The divisor is the number of simulations read, not the n retained.
    return std::exp(-0.5 * minForm + std::log(sum) - logNorm - std::log(static_cast<double>(numReadSims)));
}

const char* TMarginalDensityKernel::faultOf(double density) const {
    if (std::isfinite(density)) return nullptr;
    // Tested before positiveDefinite(), which is false for a zero determinant too and would hide
    // the more precise cause.
    if (sign == 0) return "the covariance of the statistics under the model is singular (its determinant is zero)";
    if (!positiveDefinite()) return notPositiveDefinite;
    if (std::isinf(density))
        return "it exceeds the range of a double (the covariance of the statistics under the model is close to "
               "singular)";
    return "the covariance of the statistics under the model holds values that are not numbers";
}

double TMarginalDensityKernel::evaluate(const ColumnVector& stats) const {
    std::vector<double> forms(n, 0.0);
    addForms(stats, forms);
    return densityFromForms(forms, 1);
}

// With no replicates the forms stay 0, and a positive determinant gives n / numReadSims.
double TMarginalDensityKernel::evaluateReplicates(const std::vector<ColumnVector>& stats) const {
    std::vector<double> forms(n, 0.0);
    for (const ColumnVector& s : stats) addForms(s, forms);
    return densityFromForms(forms, static_cast<int>(stats.size()));
}

void TMarginalDensityKernel::transform(const double* in, double* out) const {
    const double* U = factorT.Store();
    for (int i = 0; i < m; ++i) {
        double v = 0.0;
        // factorT is upper triangular, so entries left of the diagonal are skipped.
        for (int k = i; k < m; ++k) v += U[static_cast<size_t>(i) * m + k] * in[k];
        out[i] = v;
    }
}

// Fallback for a D_inv without a Cholesky factor; the result may be negative.
double TMarginalDensityKernel::quadraticForm(const std::vector<double>& r) const {
    const double* A = D_inv.Store();
    double v = 0.0;
    for (int i = 0; i < m; ++i) {
        double row = 0.0;
        for (int k = 0; k < m; ++k) row += A[static_cast<size_t>(i) * m + k] * r[k];
        v += r[i] * row;
    }
    return v;
}

}  // namespace kestrune
