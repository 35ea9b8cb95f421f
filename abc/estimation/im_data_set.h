#ifndef KESTRUNE_IM_DATA_SET_H
#define KESTRUNE_IM_DATA_SET_H

#include <vector>

#include "estimation/obs_data.h"
#include "estimation/sim_data.h"
#include "newmat.h"
#include "sampling/my_string.h"

namespace kestrune {

// One independent replicate: its own rejection against the shared
// simulations table, its own copy of the retained simulations and its own
// regression, and an approximate likelihood of any parameter vector on the
// scaled parameter scale: a mixture of Gaussian kernels, one per retained
// simulation.
class TIMDataSet {
public:
    TIMDataSet(TObsData* obsData, TSimData* simData, int obsNum);

    // The table's matrices belong to whichever replicate filled it last, so
    // the retained simulations are copied right away.
    void fillRetainedMatrices(TObsData* distObs, TSimData* distSim, bool toleranceGiven, bool numRetainedGiven,
                              float tolerance, int numToRetain, bool writeRetained, const my_string& prefix);
    // Both raise a TMatrixFault for a matrix they cannot invert or factor.
    void performLinearRegression();
    // Lambda is the inverse covariance of the Dirac peaks of the prior.
    void prepareLikelihoodCalculation(const NEWMAT::Matrix& Lambda);
    double getLikelihood(const NEWMAT::ColumnVector& theta) const;
    // Its natural logarithm, free of overflow and underflow.
    double getLogLikelihood(const NEWMAT::ColumnVector& theta) const;

    int numRetained() const { return numSimsUsed; }
    // Every retained simulation's distance was a finite number.
    bool retainedDistancesFinite() const { return distancesFinite; }
    // The scaled value of parameter param (from 0) in retained simulation
    // sim (from 0), in table order.
    double retainedParam(int sim, int param) const { return paramMatrix(sim + 1, param + 2); }
    // Its design matrix and statistics.
    const NEWMAT::Matrix& retainedParameters() const { return paramMatrix; }
    const NEWMAT::Matrix& retainedStatistics() const { return statMatrix; }

private:
    TObsData* myObsData;
    TSimData* mySimData;
    int myObsNum;
    int numSimsUsed = 0;
    bool distancesFinite = true;
    NEWMAT::ColumnVector obsValues;
    NEWMAT::Matrix paramMatrix;
    NEWMAT::Matrix statMatrix;
    NEWMAT::Matrix C;
    NEWMAT::ColumnVector c_zero;
    NEWMAT::Matrix CHat;
    NEWMAT::Matrix RHat;
    NEWMAT::Matrix SigmaS;
    NEWMAT::Matrix SigmaSInv;
    NEWMAT::Matrix T_jInv;
    // Per kernel the log weight log c_j, and its centre t_j premultiplied by
    // the upper factor U of T_jInv (U'U = T_jInv), so that each quadratic
    // form is a sum of squares.
    std::vector<double> logC_j;
    std::vector<double> t_j;
    NEWMAT::Matrix factorU;
    double meanExpLikelihood = 0.0;
    // Scratch space of the likelihood, one entry per kernel.
    mutable std::vector<double> terms;

    int numParams() const { return mySimData->numParams; }
    static constexpr int maxDirectParams = 16;
};

}  // namespace kestrune

#endif
