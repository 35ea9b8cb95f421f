/*
 * Runs the chain from calibration to output. runSimulations calibrates first, simulates the
 * starting point and stores it as the current state, then hands over to runChain. Each step
 * proposes, simulates and lets checkAcceptance keep or undo the proposal. The distance, the
 * priors, the statistics and the linear combinations are saved and reset together, so that they
 * describe the same state.
 */
#include "sampling/mcmc_sim.h"

namespace kestrune {

TMcmcSim::TMcmcSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : TChainSim(gotParameters, logFile, randomGenerator, "- parameters for MCMC run:", "calName") {
    repeatsPerParameterVector = gotParameters->getIntParameter("runsPerParameterVector", false, 0);
    // A 0 becomes 1, so the line logged below matches the single run that simulateProposal makes
    // for any count under 2.
    if (repeatsPerParameterVector == 0) repeatsPerParameterVector = 1;
    logFile->write("  - " + my_string(repeatsPerParameterVector) + " repeats per parameter vector");
}

int TMcmcSim::runSimulations() {
    logFile->write("- Performing an MCMC chain:");
    resetCounters();
    nbSimulationsPerformed = 0;
    my_string sampling = gotParameters->getParameter("mcmcsampling", false);
    if (sampling.empty()) sampling = "1";
    myOutputFiles = std::make_unique<TOutputVector>(sampling, outName, myData.get(), inputFiles.get(),
                                                    addDistanceToOutputfile, writeSeparateOutputFiles, "mcmcsampling");
    if (doLinearComb)
        myOutputFiles->writeHeader(myLinearComb.get());
    else
        myOutputFiles->writeHeader();

    // Comes before the first simulation because it chooses the starting conditions and the
    // threshold.
    initialCalibration();

    // The starting point's simulation is the chain's first state.
    inputFiles->writeNewInputFiles(-1);
    performSimulation(-1, "the simulation of the chain's starting point");
    // Stored as the old state so that a rejection in the first step has something to return to.
    oldDistance = distance;
    myData->saveOldValues();
    if (doLinearComb) myLinearComb->saveOldValues();
    logFile->write("  - distance of initial Simulation is " + my_string(distance));

    if (nbSims > 0) runChain("  - number of bunrin attemps needed: ");
    myOutputFiles.reset();
    return 1;
}

void TMcmcSim::initialCalibration() {
    logFile->write("  - calibration:");
    fillCalibrationTable();
    myCaliData->calculateMeanVariances();
    if (doLinearComb)
        myCaliData->calculateDistances(myLinearComb.get());
    else
        myCaliData->calculateDistances();
    // Needs the distances calculated above, and precedes the selection of the simulations below
    // it.
    threshold = myCaliData->getThreshold(thresholdProportion);
    myCaliData->fillArrayOfSimsBelowThreshold();
    myCaliData->setMcmcRanges(mcmc_range_proportion);
    if (gotParameters->getParameter("setStartingPoint", false) == "best")
        myCaliData->setPriorStartingConditionsFromBestSimulation();
    else
        myCaliData->setPriorStartingConditionsAtRandom(randomGenerator->getRand());
    logFile->write("    - threshold is set to " + my_string(threshold));
}

void TMcmcSim::performSimulation(int s, const my_string& simulation) {
    inputFiles->performSimulations(-1);
    myData->calculateSumStats(s, simulation);
    distance = calcDistance();
}

// Leaves the mean distance of n runs, so n must be at least 1: distances 2 and 4 give 3. Only the
// distance is averaged here, not the statistics.
void TMcmcSim::performSimulationSeveralRepeats(int n, int s, const my_string& simulation) {
    double sum = 0.0;
    for (int r = 0; r < n; ++r) {
        performSimulation(s, simulation);
        sum += distance;
    }
    distance = sum / n;
}

void TMcmcSim::simulateProposal(int s, const my_string& simulation) {
    if (repeatsPerParameterVector < 2)
        performSimulation(s, simulation);
    else
        performSimulationSeveralRepeats(repeatsPerParameterVector, -1, simulation);
}

// Moves the chain as chainStep does but writes no output row.
void TMcmcSim::startupStep(int s) {
    inputFiles->createNewInputFilesMcmc(-1);
    simulateProposal(-1, "start-up simulation " + my_string(s));
    checkAcceptance();
}

void TMcmcSim::chainStep(int s) {
    inputFiles->createNewInputFilesMcmc(-1);
    simulateProposal(s, "simulation " + my_string(s));
    // Must precede the writing: after a rejection the row then repeats the previous state with its
    // old distance.
    checkAcceptance();
    if (doLinearComb)
        myOutputFiles->writeSimulations(s, myLinearComb.get(), distance);
    else
        myOutputFiles->writeSimulations(s, distance);
}

void TMcmcSim::checkAcceptance() {
    // Strictly below: a distance equal to the threshold is refused, and so is one that is not a
    // number.
    bool belowThreshold = distance < threshold;
    // The prior ratio is tested only for proposals that already passed the distance.
    if (belowThreshold && calculcateH()) {
        ++nbSimulationsAccepted;
        inputFiles->priors->saveOldValues();
        myData->saveOldValues();
        if (doLinearComb) myLinearComb->saveOldValues();
        oldDistance = distance;
        return;
    }
    inputFiles->priors->resetOldValues();
    myData->resetOldValues();
    if (doLinearComb) myLinearComb->resetOldValues();
    // Counts refusals by distance only; a proposal that fails the ratio test does not enter this
    // counter.
    if (!belowThreshold) ++nbSimulationsLargerThreshold;
    distance = oldDistance;
}

}  // namespace kestrune
