/*
 * Estimates one posterior from several observed data sets by running a Metropolis chain on the
 * logarithm of prior times the product of the data sets' likelihoods. Each data set first gets its
 * own retained simulations and regression, which then supply both the chain's start and its
 * likelihood terms. The priors hold the proposed values on their own scale, while curTheta holds
 * their unit-scale image and oldTheta that of the last accepted state. Thinned states go to a file
 * and into samples, from which a Gaussian kernel builds the marginal densities. Standardizing,
 * preparing the data sets, starting the chain and running it must happen in that order.
 */
#include "estimation/independant_measures_mcmc_estimation.h"

#include <cfloat>
#include <cmath>
#include <ctime>
#include <algorithm>
#include <iomanip>
#include <sstream>

#include "estimation/output_file.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;

namespace {

// Share of a prior's range used as its proposal step: a prior from 1 to 9 moves with a step of
// 0.8.
constexpr double proposalProportion = 0.1;
// On the unit scale, so the kernel's standard deviation is 0.1 of a parameter's table range. The
// warning about mass outside a prior quotes this tenth in words and has to change along with it.
constexpr float bandwidthSquared = 0.01f;

}  // namespace

TIndependantMeasuresMCMCEstimation::TIndependantMeasuresMCMCEstimation(TParameters* parameters,
                                                                       TRandomGenerator* generator, TLog* log)
    : TBaseEstimation(parameters, generator, log) {
    modelFile = parameters->getParameter("estName", true);
    myPriors = std::make_unique<TPriorVector>(modelFile, logfile, randomGenerator);
    // The chain moves simple priors only; a complex parameter has no prior
    // of its own to move.
    for (const my_string& name : mySimData->paramNames)
        if (!myPriors->isPrior(name) || !myPriors->getSimplePriorFromName(name))
            throw TException("No prior distribution defined for parameter '" + name + "')!", _FATAL_ERROR);
}

// The difference is rounded to single precision. Both directions of the scaling, parameterValue
// and currentLogHastingTerm, divide or multiply by this same number, so that a value survives the
// round trip.
double TIndependantMeasuresMCMCEstimation::parameterRange(int i) const {
    return static_cast<float>(mySimData->paramMaxima[i] - mySimData->paramMinima[i]);
}

void TIndependantMeasuresMCMCEstimation::performEstimations() {
    logfile->write("Independant Realizations MCMC Estimation:");
    logfile->write("-----------------------------------------");
    // The retained parameters read by startChain are taken to be on the unit scale, so this has to
    // come before the data sets are prepared.
    standardize();
    prepareDataSets();

    samples.ReSize(numSamples, numParams());
    std::clock_t start = std::clock();
    my_string text = "- Performing an MCMC with " + my_string(chainLength) + " steps ...";
    logfile->flush(text + " (0%)");
    double target = startChain();
    std::ofstream out;
    openOutputFile(out, "mcmc.txt");
    runChain(out, target);
    out.close();
    float minutes = static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
    logfile->overWrite(text + " done in " + my_string(minutes) + "min!    ");

    logfile->flush("   - calculating posterior densities for " + my_string(numParams()) + " parameters ...");
    calculatePosteriorFromSamples();
    logfile->write(" done!");
    // Reads posteriorMatrix and theta, so it can only follow calculatePosteriorFromSamples.
    warnOfPosteriorsBeyondPriors();
    writePosteriorFiles("");
    writePosteriorCharacteristics("");
    logfile->write("Finished estimations!");
}

void TIndependantMeasuresMCMCEstimation::prepareDataSets() {
    logfile->flush("Make Rejection in each data set....");
    // Distances may rest on another set of statistics than the regression: these two serve the
    // rejection only, while each TIMDataSet is built on the main observed and simulated data.
    TObsData* distObs = distFromDifferentStats ? myObsDataForDist.get() : myObsData.get();
    TSimData* distSim = distFromDifferentStats ? mySimDataForDistForDist.get() : mySimData.get();
    for (int i = 0; i < myObsData->numObsDataSets; ++i) {
        myDataSets.push_back(std::make_unique<TIMDataSet>(myObsData.get(), mySimData.get(), i));
        myDataSets.back()->fillRetainedMatrices(distObs, distSim, thresholdDefined, retainedDefined, threshold,
                                                numToRetain, writeRetainedSimulations, outputPrefix);
    }
    logfile->write(" done!");
    for (int i = 0; i < myObsData->numObsDataSets; ++i) {
        // Names the data set at hand for the checks and failure messages that follow, so it is set
        // anew in every loop over the replicates.
        estimated = "observed data set " + my_string(i);
        if (!myDataSets[i]->retainedDistancesFinite()) warnOfInfiniteDistances();
        checkResidualDegreesOfFreedom(myDataSets[i]->numRetained());
    }
    prepareDiracPeaks(false);
    // A matrix of a replicate that cannot be inverted ends the run, naming
    // the replicate and why.
    auto eachDataSet = [&](auto step) {
        for (size_t i = 0; i < myDataSets.size(); ++i) {
            estimated = "observed data set " + my_string(static_cast<int>(i));
            try {
                step(*myDataSets[i]);
            } catch (const TMatrixFault& f) {
                throw TException(
                    matrixFailure(f, myDataSets[i]->retainedParameters(), myDataSets[i]->retainedStatistics()),
                    _FATAL_ERROR);
            }
        }
    };
    logfile->flush("Performing local linear regression in each data set...");
    eachDataSet([](TIMDataSet& dataSet) { dataSet.performLinearRegression(); });
    logfile->write(" done!");
    for (size_t i = 0; i < myDataSets.size(); ++i) {
        estimated = "observed data set " + my_string(static_cast<int>(i));
        checkPrecisionOfStatistics(myDataSets[i]->retainedParameters(), myDataSets[i]->retainedStatistics());
    }
    logfile->flush("Prepare the data sets for the MCMC run...");
    prepareDiracPeaks(false);
    // The replicates share one SigmaThetaInv, and their likelihoods must be ready before
    // startChain asks for the first target density.
    eachDataSet([&](TIMDataSet& dataSet) { dataSet.prepareLikelihoodCalculation(SigmaThetaInv); });
    logfile->write(" done!");
}

double TIndependantMeasuresMCMCEstimation::startChain() {
    // The priors stay on their own scale, so that their densities, limits,
    // rules and complex parameters mean what the model file says; the
    // chain's state is the unit-scale image of their values.
    int R = static_cast<int>(myDataSets.size());
    for (int i = 0; i < numParams(); ++i) {
        // Parameter i starts from the first retained simulation of data set i, or of data set 0
        // when there are fewer data sets than parameters. With two data sets and three parameters
        // the sources are 0, 1 and 0.
        const TIMDataSet& from = *myDataSets[i < R ? i : 0];
        double value = parameterValue(from.retainedParam(0, i), i);
        // A start outside its prior has density 0 (or, for a prior of one
        // value, is taken for it), and the chain never leaves it.
        const TSimplePrior* prior = myPriors->getSimplePriorFromName(mySimData->paramNames[i]);
        // Written as a negation so that a value that is not a number also counts as outside and is
        // replaced.
        if (!(value >= prior->lowerLimit && value <= prior->upperLimit)) value = startWithinPrior(i);
        myPriors->setSimplePriorValue(mySimData->paramNames[i], value);
    }
    // Fills curTheta from the priors' new values as a side effect, so it has to run before
    // curTheta is copied to oldTheta.
    double target = currentLogHastingTerm();
    oldTheta = curTheta;
    // Gives the first rejected proposal a state to go back to. Without it resetOldValues would not
    // restore the start chosen here.
    myPriors->saveOldValues();
    // Runs over all simple priors of the model file, not just the estimated parameters, since the
    // others are moved by the chain too.
    for (int j = 0; j < myPriors->numSimplePrior; ++j) myPriors->setSimplePriorMCMCStep(j, proposalProportion);
    return target;
}

double TIndependantMeasuresMCMCEstimation::parameterValue(double scaled, int i) const {
    return mySimData->paramMinima[i] + parameterRange(i) * scaled;
}

// Scans the retained values of all data sets and returns the first one inside the prior. Failing
// that, it takes the prior's middle, provided the whole prior lies between the least and greatest
// retained value. Retained values 0.2 and 0.8 with a prior fixed at 0.5 give 0.5, whereas a prior
// from 0.7 to 0.9 without a retained value in it ends the run, as it reaches past 0.8.
double TIndependantMeasuresMCMCEstimation::startWithinPrior(int i) {
    const my_string& name = mySimData->paramNames[i];
    const TSimplePrior* prior = myPriors->getSimplePriorFromName(name);
    const double lo = prior->lowerLimit, hi = prior->upperLimit;
    double least = 0.0, most = 0.0;
    bool any = false;
    for (const auto& dataSet : myDataSets)
        for (int j = 0; j < dataSet->numRetained(); ++j) {
            const double value = parameterValue(dataSet->retainedParam(j, i), i);
            if (value >= lo && value <= hi) return value;
            least = any ? std::min(least, value) : value;
            most = any ? std::max(most, value) : value;
            any = true;
        }
    // A prior narrower than the spacing of the retained values (one of a
    // single value, say) starts in its middle, where the replicates'
    // likelihoods still rest on simulations around it.
    if (any && lo >= least && hi <= most) return lo + (hi - lo) / 2.0;
    std::ostringstream range;
    range << "from " << lo << " to " << hi << ", while its retained values lie from " << least << " to " << most;
    throw TException("The prior of '" + name + "' in the model file '" + modelFile +
                         "' admits none of the retained simulations of any observed data set (" +
                         my_string(range.str().c_str()) + "): the chain has nowhere to start!",
                     _FATAL_ERROR);
}

// Takes the log density of the start as current and keeps it in step with oldTheta and the priors'
// saved values: all three change on acceptance and none on rejection.
void TIndependantMeasuresMCMCEstimation::runChain(std::ofstream& out, double current) {
    my_string text = "- Performing an MCMC with " + my_string(chainLength) + " steps ...";
    int shown = 0;
    out << std::fixed << std::setprecision(6);
    for (int s = 0; s < chainLength; ++s) {
        myPriors->getNewValuesMcmc();
        // Overwrites curTheta with the proposal. After a rejection curTheta still holds the
        // refused values, which is why the output below reads oldTheta.
        double proposed = currentLogHastingTerm();
        // The ratio of the two densities; a current density of 0 makes it
        // infinite for a proposal of positive density and undefined (never
        // accepted) for one of density 0.
        double ratio = std::exp(proposed - current);
        // A fall of the log density by 0.693 gives a ratio of 0.5, so the move is taken when the
        // draw lies below 0.5. The ratio has no term for the proposal density and so relies on
        // proposals that are symmetric.
        if (ratio > randomGenerator->getRand()) {
            myPriors->saveOldValues();
            current = proposed;
            oldTheta = curTheta;
        } else {
            myPriors->resetOldValues();
        }
        // Records the state after the decision, so a rejected step repeats the previous state, as
        // a Metropolis chain requires. Steps 0, 10, up to 9990 fill rows 1 to 1000, exactly the
        // numSamples rows allotted.
        if (s % thinning == 0) {
            int row = s / thinning + 1;
            for (int p = 1; p <= numParams(); ++p) {
                samples(row, p) = oldTheta(p);
                out << oldTheta(p) << ' ';
            }
            out << '\n';
        }
        int q = static_cast<int>(static_cast<float>(s) * 100.0f / static_cast<float>(chainLength));
        // Logs only when the whole percentage rises, which is once per 100 steps for a chain of
        // 10000.
        if (q > shown) {
            shown = q;
            logfile->overFlush(text + " (" + my_string(q) + "%)");
        }
    }
}

double TIndependantMeasuresMCMCEstimation::currentLogHastingTerm() {
    int q = numParams();
    curTheta.ReSize(q);
    // Maps each value to the unit scale of the regression: with a table from 2 to 10, a value of 4
    // becomes 0.25.
    for (int i = 0; i < q; ++i)
        curTheta(i + 1) = (myPriors->getValue(mySimData->paramNames[i]) - mySimData->paramMinima[i]) / parameterRange(i);
    double logTerm = 0.0;
    for (auto& dataSet : myDataSets) logTerm += dataSet->getLogLikelihood(curTheta);
    // A prior density of 0 gives minus infinity here, which makes the acceptance ratio 0 against a
    // finite current density, so the proposal is refused.
    return logTerm + std::log(myPriors->getPriorDensity());
}

// Leaves the log scale, so many replicates can drive the result to 0. It also refills curTheta.
double TIndependantMeasuresMCMCEstimation::getCurrentHastingTerm() { return std::exp(currentLogHastingTerm()); }

void TIndependantMeasuresMCMCEstimation::warnOfPosteriorsBeyondPriors() const {
    // The kernel's bandwidth spreads samples near a limit of a prior
    // narrower than the table's range over values the prior excludes.
    constexpr double beyondShare = 0.01;
    const int P = posteriorDensityPoints;
    for (int p = 1; p <= numParams(); ++p) {
        const my_string& name = mySimData->paramNames[p - 1];
        const TSimplePrior* prior = myPriors->getSimplePriorFromName(name);
        const double range = parameterRange(p - 1);
        // The table's least and greatest values are held in single
        // precision (0.3 as 0.30000001): a prior whose limits they are holds
        // the grid's ends.
        const double slack =
            4.0 * FLT_EPSILON * (1.0 + std::max(std::fabs(prior->lowerLimit), std::fabs(prior->upperLimit)) / range);
        // The prior's limits on the unit scale of theta. With a table from 0 to 10, a prior from 2
        // to 8 gives 0.2 and 0.8, widened by the slack.
        const double lo = (prior->lowerLimit - mySimData->paramMinima[p - 1]) / range - slack;
        const double hi = (prior->upperLimit - mySimData->paramMinima[p - 1]) / range + slack;
        double total = 0.0, outside = 0.0;
        for (int k = 1; k <= P; ++k) {
            // Trapezoid weights, the end points counting half. The grid spacing and the curve's
            // missing normalisation cancel, as only the share of outside in total is used.
            const double mass = posteriorMatrix(k, p) * (k == 1 || k == P ? 0.5 : 1.0);
            total += mass;
            if (theta(k) < lo || theta(k) > hi) outside += mass;
        }
        // The negated comparisons also skip a parameter whose sums are zero or not a number, so
        // the division below has a positive total.
        if (!(total > 0.0) || !(outside > beyondShare * total)) continue;
        std::ostringstream text;
        text << "The posterior of '" << name << "', smoothed from the chain's samples, puts " << std::fixed
             << std::setprecision(0) << 100.0 * outside / total << " % of its mass outside the prior of '" << name
             << "' (from " << std::defaultfloat << std::setprecision(6) << prior->lowerLimit << " to " << prior->upperLimit
             << "), where the prior's density is 0: its characteristics reach beyond the prior (the smoothing's "
                "bandwidth is a tenth of the table's range of '"
             << name << "', from " << mySimData->paramMinima[p - 1] << " to " << mySimData->paramMaxima[p - 1]
             << ")!";
        logfile->warning(my_string(text.str().c_str()));
    }
}

void TIndependantMeasuresMCMCEstimation::calculatePosteriorFromSamples() {
    preparePosteriorDensityPoints();
    int q = numParams();
    int P = posteriorDensityPoints;
    posteriorMatrix.ReSize(P, q);
    posteriorMatrix = 0.0;
    marginalAreas.ReSize(q);
    for (int p = 1; p <= q; ++p) {
        for (int r = 1; r <= numSamples; ++r) {
            double x = samples(r, p);
            for (int k = 1; k <= P; ++k) {
                double d = x - theta(k);
                // Adds an unnormalised Gaussian bump per sample: a sample 0.1 away from the grid
                // point contributes exp(-0.5), about 0.61. The curve's scale therefore grows with
                // the number of samples, and marginalAreas records its area.
                posteriorMatrix(k, p) += std::exp(-0.5 * d * d / bandwidthSquared);
            }
        }
        // The area under the curve on the unit scale, stretched by the table's range to the
        // parameter's own scale.
        marginalAreas(p) = (mySimData->paramMaxima[p - 1] - mySimData->paramMinima[p - 1]) *
                           getScaledArea(posteriorMatrix.Column(p));
    }
}

}  // namespace kestrune
