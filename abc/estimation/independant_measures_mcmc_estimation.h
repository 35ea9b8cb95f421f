#ifndef KESTRUNE_INDEPENDANT_MEASURES_MCMC_ESTIMATION_H
#define KESTRUNE_INDEPENDANT_MEASURES_MCMC_ESTIMATION_H

#include <fstream>
#include <memory>
#include <vector>

#include "estimation/base_estimation.h"
#include "estimation/im_data_set.h"
#include "sampling/prior_vector.h"

namespace kestrune {

// Treats every observed data set as an independent replicate of one
// parameter vector: each replicate gets its own rejection and regression,
// and a Metropolis chain over the priors of the model file samples the
// product of the replicates' approximate likelihoods times the prior.
class TIndependantMeasuresMCMCEstimation : public TBaseEstimation {
public:
    TIndependantMeasuresMCMCEstimation(TParameters* parameters, TRandomGenerator* generator, TLog* log);

    void performEstimations() override;
    // The target density at the priors' current values.
    double getCurrentHastingTerm();

    static constexpr int chainLength = 10000;
    static constexpr int thinning = 10;
    static constexpr int numSamples = chainLength / thinning;

protected:
    std::vector<std::unique_ptr<TIMDataSet>> myDataSets;
    std::unique_ptr<TPriorVector> myPriors;
    my_string modelFile;  // estName
    NEWMAT::ColumnVector curTheta;
    NEWMAT::ColumnVector oldTheta;

    // The replicates' rejections, regressions and likelihood terms.
    void prepareDataSets();
    // Both work with the logarithm of the target density.
    double startChain();
    void runChain(std::ofstream& out, double current);

private:
    NEWMAT::Matrix samples;

    void calculatePosteriorFromSamples();
    void warnOfPosteriorsBeyondPriors() const;
    // The value of parameter i (from 0) on its own scale.
    double parameterValue(double scaled, int i) const;
    // A start of parameter i within its prior: the first retained value
    // there, in data set and table order; a fatal error when the prior
    // admits none.
    double startWithinPrior(int i);
    // The target's logarithm, which neither overflows nor underflows with
    // many replicates.
    double currentLogHastingTerm();
    double parameterRange(int param) const;
};

}  // namespace kestrune

#endif
