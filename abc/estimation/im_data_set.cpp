/*
 * Approximates the likelihood of one replicate from the simulations closest to it. The calls build
 * on each other: fillRetainedMatrices selects and copies the simulations, performLinearRegression
 * fits the statistics on the parameters, and prepareLikelihoodCalculation turns each retained
 * simulation into a Gaussian kernel. After that getLogLikelihood can be called for any number of
 * parameter vectors, at a cost proportional to the number of kernels.
 */
#include "estimation/im_data_set.h"

#include <cmath>
#include <limits>

#include "estimation/linear_regression.h"
#include "estimation/matrix_faults.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

TIMDataSet::TIMDataSet(TObsData* obsData, TSimData* simData, int obsNum)
    : myObsData(obsData), mySimData(simData), myObsNum(obsNum) {
    myObsData->getObsValuesIntoColumnVector(myObsNum, obsValues);
}

void TIMDataSet::fillRetainedMatrices(TObsData* distObs, TSimData* distSim, bool toleranceGiven,
                                      bool numRetainedGiven, float tolerance, int numToRetain, bool writeRetained,
                                      const my_string& prefix) {
    std::vector<float> distances(mySimData->numReadSims);
    // The distances may come from another table than the one the simulations are retained from, so
    // both must list the same simulations in the same order.
    distSim->calculateDistances(distObs->getObservedValues(myObsNum), distances.data(), false);
    numSimsUsed = mySimData->fillStatAndParamMatrices(distances.data(), toleranceGiven, tolerance, numRetainedGiven,
                                                      numToRetain, false);
    mySimData->checkEnoughRetained();
    distancesFinite = mySimData->retainedDistancesFinite(distances.data());
    // A statistic with a single value leaves no residual, which would make SigmaS singular in the
    // regression.
    my_string monomorphic = mySimData->checkIfstatsArePolymorphic();
    if (!monomorphic.empty())
        throw TException("The statistic '" + monomorphic + "' is monomorphic among the retained simulations",
                         _FATAL_ERROR);
    if (writeRetained) mySimData->writeRetained(prefix, distances.data(), myObsNum);
    paramMatrix = mySimData->paramMatrix;
    statMatrix = mySimData->statMatrix;
}

void TIMDataSet::performLinearRegression() {
    fitLinearRegression(paramMatrix, statMatrix, C, c_zero, CHat, RHat, SigmaS);
    SigmaSInv = invertedOrFault(SigmaS, TMatrixFault::residualCovariance);
}

void TIMDataSet::prepareLikelihoodCalculation(const Matrix& Lambda) {
    int q = numParams();
    int n = numSimsUsed;
    Matrix CtSinv = CHat.t() * SigmaSInv;
    // This matrix does not depend on the simulation, so one inversion and one factorisation serve
    // all kernels.
    T_jInv = CtSinv * CHat + Lambda;
    Matrix T = invertedOrFault(T_jInv, TMatrixFault::peakCovariance);
    ColumnVector dataTerm = CtSinv * (obsValues - c_zero);
    factorU = upperCholeskyOrFault(T_jInv, TMatrixFault::peakCovariance);

    std::vector<double> exponents(n);
    t_j.assign(static_cast<size_t>(n) * q, 0.0);
    logC_j.assign(n, 0.0);
    double meanExponent = 0.0;
    meanExpLikelihood = 0.0;
    ColumnVector theta_d(q);
    for (int d = 0; d < n; ++d) {
        for (int p = 1; p <= q; ++p) theta_d(p) = paramMatrix(d + 1, p + 1);
        ColumnVector v_d = dataTerm + Lambda * theta_d;
        ColumnVector t_d = T * v_d;
        // What remains after completing the square in theta: the part of the kernel's exponent
        // that does not depend on theta and so becomes its weight.
        double e = -0.5 * ((theta_d.t() * Lambda * theta_d).AsScalar() - (v_d.t() * t_d).AsScalar());
        exponents[d] = e;
        meanExponent += e;
        ColumnVector offset = theta_d - t_d;
        meanExpLikelihood += -0.5 * (offset.t() * T_jInv * offset).AsScalar();
        ColumnVector factored = factorU * t_d;
        // Centres lie one after another, q values each: with q = 2, kernel 3 occupies entries 6
        // and 7.
        for (int p = 0; p < q; ++p) t_j[static_cast<size_t>(d) * q + p] = factored(p + 1);
    }
    meanExponent /= n;
    meanExpLikelihood /= n;
    // Centring the exponents shifts all log weights by the same constant, so ratios of likelihoods
    // are unaffected.
    for (int d = 0; d < n; ++d) logC_j[d] = exponents[d] - meanExponent;
    terms.assign(n, 0.0);
}

double TIMDataSet::getLogLikelihood(const ColumnVector& theta) const {
    const int q = numParams();
    const int n = numSimsUsed;
    double y[maxDirectParams];
    std::vector<double> longY;
    double* yp = y;
    if (q > maxDirectParams) {
        longY.resize(q);
        yp = longY.data();
    }
    const double* U = factorU.Store();
    const double* th = theta.Store();
    for (int a = 0; a < q; ++a) {
        double v = 0.0;
        // U is upper triangular and stored by rows, so the sum can start at the diagonal.
        for (int b = a; b < q; ++b) v += U[static_cast<size_t>(a) * q + b] * th[b];
        yp[a] = v;
    }
    // Log-sum-exp: the terms are scaled by the largest. Terms more than 50
    // below it add less than a double's precision to the sum and are left
    // out, which spares most exponentials far from the posterior.
    const double* t = t_j.data();
    const double* logC = logC_j.data();
    double* term = terms.data();
    double largest = -std::numeric_limits<double>::infinity();
    for (int d = 0; d < n; ++d, t += q) {
        double form = 0.0;
        for (int a = 0; a < q; ++a) {
            double r = yp[a] - t[a];
            form += r * r;
        }
        double e = logC[d] - 0.5 * form;
        term[d] = e;
        if (e > largest) largest = e;
    }
    // Without a term above minus infinity the differences below would be infinity minus infinity,
    // a NaN.
    if (std::isnan(largest) || largest == -std::numeric_limits<double>::infinity()) return largest;
    double sum = 0.0, cutoff = largest - 50.0;
    for (int d = 0; d < n; ++d)
        if (term[d] >= cutoff) sum += std::exp(term[d] - largest);
    // Terms of -1000, -1001 and -1060 give a cutoff of -1050, a sum of 1 + 0.368 and a result of
    // -1000 + 0.313 before the constant is taken off. That constant is the same for every theta.
    return largest + std::log(sum) - meanExpLikelihood;
}

double TIMDataSet::getLikelihood(const ColumnVector& theta) const { return std::exp(getLogLikelihood(theta)); }

}  // namespace kestrune
