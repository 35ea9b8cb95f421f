/*
 * Runs the parts of a Markov chain sampler that do not depend on how a step is made. The
 * constructor reads the settings; a derived sampler then fills the calibration table and calls
 * runChain, which performs the start-up and spends the remaining steps on the chain. Both loops
 * call back into the derived class through startupStep and chainStep. They share the counters: the
 * steps performed during start-up are deducted from nbSims.
 */
#include "sampling/chain_sim.h"

#include "sampling/exception.h"
#include "sampling/progress_line.h"

namespace kestrune {

TChainSim::TChainSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator, const char* title,
                     const char* calibrationKey)
    : TSim(gotParameters, logFile, randomGenerator) {
    logFile->write(title);
    nbSims = gotParameters->getIntParameter("nbSims", true, 0);
    logFile->write("  - performing a total of " + my_string(nbSims) + " simulations");
    calibrationFile = gotParameters->getParameter(calibrationKey, false);
    thresholdProportion = static_cast<float>(gotParameters->getFiniteParameter("tolerance"));
    logFile->write("  - tolerance is set to " + my_string(thresholdProportion));
    mcmc_range_proportion = static_cast<float>(gotParameters->getFiniteParameter("rangeProp"));
    logFile->write("  - range proportion is set to " + my_string(mcmc_range_proportion));
    burninLength = gotParameters->getIntParameter("startupLength", false, 0);
    // A length of 0 stands for the default of 100 steps, so the start-up cannot be switched off
    // this way; startupAttempts treats 0 alike and becomes 20.
    if (burninLength == 0) burninLength = 100;
    // The start-up counts against nbSims: it must leave steps for the chain.
    if (nbSims > 0 && burninLength >= nbSims)
        throw TException("The 'startupLength' of " + my_string(burninLength) +
                             " steps leaves no step of the 'nbSims' of " + my_string(nbSims) + " for the chain!",
                         _FATAL_ERROR);
    logFile->write("  - start up length is set to " + my_string(burninLength));
    burninTrials = gotParameters->getIntParameter("startupAttempts", false, 0);
    if (burninTrials == 0) burninTrials = 20;
    logFile->write("  - max start up attempts is set to " + my_string(burninTrials));
    stopIfBurninFailed = gotParameters->getdoubleParameter("stopIfStartupFailed", false) != 0.0;
}

void TChainSim::resetCounters() {
    // nbSimulationsPerformed is left alone on purpose: runChain still needs the start-up's steps
    // to shorten the chain.
    nbSimulationsAccepted = 0;
    nbSimulationsWhereHAboveOne = 0;
    nbSimulationsLargerThreshold = 0;
}

void TChainSim::fillCalibrationTable() {
    int rows = gotParameters->getIntParameter("numCaliSims", true, 0);
    // The memory check comes before both branches, so a row count that is too large is refused
    // before any simulation is run or file is read.
    TSimDatabase::requireMemoryFor("numCaliSims", rows, myData.get(), inputFiles.get());
    if (calibrationFile.empty()) {
        myCaliData = performCalibratingSimulations(rows);
        return;
    }
    myCaliData = std::make_unique<TSimDatabase>(calibrationFile, rows, myData.get(), inputFiles.get(), logFile);
}

bool TChainSim::calculcateH() {
    // Ratio of the proposed to the previous prior density. Above 1 the step passes without drawing
    // a random number; otherwise it passes with probability h: densities 0.2 and 0.4 give h = 0.5,
    // which passes when the draw is below 0.5.
    double h = inputFiles->getPriorDensity() / inputFiles->getOldPriorDensity();
    if (h > 1.0) {
        ++nbSimulationsWhereHAboveOne;
        return true;
    }
    return h > randomGenerator->getRand();
}

void TChainSim::performBurnin() {
    my_string text = "  - performing start up of " + my_string(burninLength) + " simulations ...";
    TProgressLine progress(logFile, text);
    nbSimulationsAccepted = 0;  // a restart keeps the acceptances of earlier attempts
    for (;;) {
        for (int s = 1; s <= burninLength; ++s) {
            startupStep(s);
            progress.show(s, burninLength);
            ++nbSimulationsPerformed;
        }
        // Acceptances add up over the attempts: one in the first and one in the second are enough.
        if (nbSimulationsAccepted >= 2) {
            progress.close(text + " done in " + my_string(progress.minutes()) + "min!");
            resetCounters();
            return;
        }
        progress.close(text + " failed! (" + my_string(progress.minutes()) + "min)");
        if (burninAttemps < burninTrials) {
            ++burninAttemps;
            progress.restart();
            // The new attempt starts from a random place in the calibration table, so
            // fillCalibrationTable must have run before the chain is started.
            myCaliData->setPriorStartingConditionsAtRandom(randomGenerator->getRand());
            continue;
        }
        if (stopIfBurninFailed) throw TException("Start up failed!", _FATAL_ERROR);
        logFile->write("    - continuing despite failed start-up");
        return;
    }
}

void TChainSim::runChain(const char* attemptsLine) {
    burninAttemps = 0;
    performBurnin();
    // Restarts of the start-up take their steps from the chain's.
    if (nbSimulationsPerformed >= nbSims)
        throw TException("The start-up took " + my_string(nbSimulationsPerformed) + " of the " + my_string(nbSims) +
                             " steps of 'nbSims': none is left for the chain!",
                         _FATAL_ERROR);
    // With nbSims 1000 and two start-up attempts of 100 steps, 800 steps remain. The loop below
    // raises nbSimulationsPerformed from 200 back to 1000, while nbSims keeps the 800 reported as
    // the chain's length.
    nbSims -= nbSimulationsPerformed;
    my_string text = "  - performing " + my_string(nbSims) + " simulations ...";
    TProgressLine progress(logFile, text);
    for (int s = 1; s <= nbSims; ++s) {
        chainStep(s);
        progress.show(s, nbSims);
        ++nbSimulationsPerformed;
    }
    progress.close("    - performing " + my_string(nbSims) + " simulations ... done in " +
                   my_string(progress.minutes()) + "min!");
    logFile->write(attemptsLine + my_string(burninAttemps + 1));
    logFile->write("  - number of performed jumps: " + my_string(nbSimulationsPerformed));
    logFile->write("  - number of simulations in chain: " + my_string(nbSims));
    logFile->write("  - number of accepted simulations: " + my_string(nbSimulationsAccepted));
    logFile->write("  - number of simulations where h>1: " + my_string(nbSimulationsWhereHAboveOne));
    logFile->write("  - number of simulations where distance larger than threshold: " +
                   my_string(nbSimulationsLargerThreshold));
}

}  // namespace kestrune
