#include "estimation/independant_measures_mcmc_estimation.h"

#include <cmath>
#include <ctime>
#include <iomanip>

#include "estimation/output_file.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;

namespace {

constexpr double proposalProportion = 0.1;
constexpr float bandwidthSquared = 0.01f;

}  // namespace

TIndependantMeasuresMCMCEstimation::TIndependantMeasuresMCMCEstimation(TParameters* parameters,
                                                                       TRandomGenerator* generator, TLog* log)
    : TBaseEstimation(parameters, generator, log) {
    my_string estName = parameters->getParameter("estName", true);
    myPriors = std::make_unique<TPriorVector>(estName, logfile, randomGenerator);
    // The chain moves simple priors only; a complex parameter has no prior
    // of its own to move.
    for (const my_string& name : mySimData->paramNames)
        if (!myPriors->isPrior(name) || !myPriors->getSimplePriorFromName(name))
            throw TException("No prior distribution defined for parameter '" + name + "')!", _FATAL_ERROR);
}

double TIndependantMeasuresMCMCEstimation::parameterRange(int i) const {
    return static_cast<float>(mySimData->paramMaxima[i] - mySimData->paramMinima[i]);
}

void TIndependantMeasuresMCMCEstimation::performEstimations() {
    logfile->write("Independant Realizations MCMC Estimation:");
    logfile->write("-----------------------------------------");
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
    writePosteriorFiles("");
    writePosteriorCharacteristics("");
    logfile->write("Finished estimations!");
}

void TIndependantMeasuresMCMCEstimation::prepareDataSets() {
    logfile->flush("Make Rejection in each data set....");
    TObsData* distObs = distFromDifferentStats ? myObsDataForDist.get() : myObsData.get();
    TSimData* distSim = distFromDifferentStats ? mySimDataForDistForDist.get() : mySimData.get();
    for (int i = 0; i < myObsData->numObsDataSets; ++i) {
        myDataSets.push_back(std::make_unique<TIMDataSet>(myObsData.get(), mySimData.get(), i));
        myDataSets.back()->fillRetainedMatrices(distObs, distSim, thresholdDefined, retainedDefined, threshold,
                                                numToRetain, writeRetainedSimulations, outputPrefix);
    }
    logfile->write(" done!");
    for (int i = 0; i < myObsData->numObsDataSets; ++i) {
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
    logfile->flush("Prepare the data sets for the MCMC run...");
    prepareDiracPeaks(false);
    eachDataSet([&](TIMDataSet& dataSet) { dataSet.prepareLikelihoodCalculation(SigmaThetaInv); });
    logfile->write(" done!");
}

double TIndependantMeasuresMCMCEstimation::startChain() {
    // The priors stay on their own scale, so that their densities, limits,
    // rules and complex parameters mean what the model file says; the
    // chain's state is the unit-scale image of their values.
    int R = static_cast<int>(myDataSets.size());
    for (int i = 0; i < numParams(); ++i) {
        const TIMDataSet& from = *myDataSets[i < R ? i : 0];
        double value = mySimData->paramMinima[i] + parameterRange(i) * from.retainedParam(0, i);
        myPriors->setSimplePriorValue(mySimData->paramNames[i], value);
    }
    double target = currentLogHastingTerm();
    oldTheta = curTheta;
    myPriors->saveOldValues();
    for (int j = 0; j < myPriors->numSimplePrior; ++j) myPriors->setSimplePriorMCMCStep(j, proposalProportion);
    return target;
}

void TIndependantMeasuresMCMCEstimation::runChain(std::ofstream& out, double current) {
    my_string text = "- Performing an MCMC with " + my_string(chainLength) + " steps ...";
    int shown = 0;
    out << std::fixed << std::setprecision(6);
    for (int s = 0; s < chainLength; ++s) {
        myPriors->getNewValuesMcmc();
        double proposed = currentLogHastingTerm();
        // The ratio of the two densities; a current density of 0 makes it
        // infinite for a proposal of positive density and undefined (never
        // accepted) for one of density 0.
        double ratio = std::exp(proposed - current);
        if (ratio > randomGenerator->getRand()) {
            myPriors->saveOldValues();
            current = proposed;
            oldTheta = curTheta;
        } else {
            myPriors->resetOldValues();
        }
        if (s % thinning == 0) {
            int row = s / thinning + 1;
            for (int p = 1; p <= numParams(); ++p) {
                samples(row, p) = oldTheta(p);
                out << oldTheta(p) << ' ';
            }
            out << '\n';
        }
        int q = static_cast<int>(static_cast<float>(s) * 100.0f / static_cast<float>(chainLength));
        if (q > shown) {
            shown = q;
            logfile->overFlush(text + " (" + my_string(q) + "%)");
        }
    }
}

double TIndependantMeasuresMCMCEstimation::currentLogHastingTerm() {
    int q = numParams();
    curTheta.ReSize(q);
    for (int i = 0; i < q; ++i)
        curTheta(i + 1) = (myPriors->getValue(mySimData->paramNames[i]) - mySimData->paramMinima[i]) / parameterRange(i);
    double logTerm = 0.0;
    for (auto& dataSet : myDataSets) logTerm += dataSet->getLogLikelihood(curTheta);
    return logTerm + std::log(myPriors->getPriorDensity());
}

double TIndependantMeasuresMCMCEstimation::getCurrentHastingTerm() { return std::exp(currentLogHastingTerm()); }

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
                posteriorMatrix(k, p) += std::exp(-0.5 * d * d / bandwidthSquared);
            }
        }
        marginalAreas(p) = (mySimData->paramMaxima[p - 1] - mySimData->paramMinima[p - 1]) *
                           getScaledArea(posteriorMatrix.Column(p));
    }
}

}  // namespace kestrune
