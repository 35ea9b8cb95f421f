/*
 * Turns the estimationType setting into one of three estimation objects and passes the run on to
 * it. The choice is made once, in the constructor, so an unknown type is reported before any
 * estimation starts.
 */
#include "estimation/estimator.h"

#include "estimation/independant_measures_estimation.h"
#include "estimation/independant_measures_mcmc_estimation.h"
#include "estimation/standard_estimation.h"
#include "sampling/exception.h"

namespace kestrune {

TEstimator::TEstimator(TParameters* parameters, TRandomGenerator* generator, TLog* log)
    : randomGenerator(generator), logfile(log), myParameters(parameters) {
    my_string type = myParameters->getParameter("estimationType", true);
    // An empty type selects the standard estimation too. Each branch returns once its object is
    // built, so the throw at the end is reached only when no name matched.
    if (type == "standard" || type.empty()) {
        logfile->write("- Performing a standard estimation.");
        myEstimation = std::make_unique<TStandardEstimation>(myParameters, randomGenerator, logfile);
        return;
    }
    if (type == "independantReplicates") {
        logfile->write("- Performing an estimation based on independent replicates.");
        myEstimation = std::make_unique<TIndependantMeasuresEstimation>(myParameters, randomGenerator, logfile);
        return;
    }
    if (type == "independantMeasuresMCMC") {
        logfile->write("- Performing an MCMC estimation based on independent replicates.");
        myEstimation = std::make_unique<TIndependantMeasuresMCMCEstimation>(myParameters, randomGenerator, logfile);
        return;
    }
    throw TException("The estimation type '" + type + "' does not exist!", _FATAL_ERROR);
}

TEstimator::~TEstimator() = default;

// Relies on the constructor having finished, since every path through it that does not throw sets
// myEstimation.
void TEstimator::performEstimations() { myEstimation->performEstimations(); }

}  // namespace kestrune
