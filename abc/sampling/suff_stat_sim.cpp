/*
 * Runs a chain that proposes, simulates and judges one block of priors at a time. The constructor
 * loads the blocks and their combinations; a run then opens its output, calibrates every block and
 * enters the inherited chain. Start-up and chain steps share one sequence, which ends by either
 * saving the new state or restoring the saved one.
 */
#include "sampling/suff_stat_sim.h"

#include "sampling/exception.h"

namespace kestrune {

TSuffStatSim::TSuffStatSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : TChainSim(gotParameters, logFile, randomGenerator, "- parameters for 'sufficient statistics' run:", "calname") {
    suffStatFileName = gotParameters->getParameter("suffStatBlocksFile");
    // The run opens its output with separate files switched off, so the request is refused instead
    // of being ignored.
    if (writeSeparateOutputFiles)
        throw TException("Cannot perform a sufficient-statistics-run if several output files are written!!",
                         _FATAL_ERROR);
    logFile->write("  - distances are computed using linear transformations defined in '" + suffStatFileName + "'");
    myBlocks = std::make_unique<TSuffStatBlockVector>(suffStatFileName, randomGenerator);
    myBlocks->createLinearCombObjects(myData.get());
}

int TSuffStatSim::runSimulations() {
    logFile->write("- Performing an 'sufficient statistics' chain:");
    resetCounters();
    nbSimulationsPerformed = 0;
    myOutputFiles = std::make_unique<TOutputVector>(gotParameters->getParameter("mcmcSampling"), outName, myData.get(),
                                                    inputFiles.get(), false, false, "mcmcSampling");
    myOutputFiles->writeHeader();
    initialCalibration();
    // Without simulations the calibration still runs, and the output holds only its header.
    if (nbSims > 0) runChain("  - number of start up attemps needed: ");
    myOutputFiles.reset();
    return 1;
}

void TSuffStatSim::initialCalibration() {
    logFile->write("  - calibration:");
    fillCalibrationTable();
    // Must come before the thresholds, as standardised distances divide by the combinations'
    // variances.
    myCaliData->calculateMeanVariances();
    myBlocks->setThresholdAndMcmcRanges(myCaliData.get(), inputFiles.get(), thresholdProportion,
                                        mcmc_range_proportion);
    // Only the current values move to the starting point: until the first
    // acceptance the chain's saved state stays the set-up simulation, whose
    // parameter values and statistics the frame saved together.
    myBlocks->setStartingValues(inputFiles.get());
}

void TSuffStatSim::performSimulation(const my_string& simulation) {
    inputFiles->performSimulations(-1);
    myData->calculateSumStats(-1, simulation);
}

void TSuffStatSim::step(int s, const my_string& simulation) {
    myBlocks->createNewInputFiles(inputFiles.get(), s);
    performSimulation(simulation);
    checkAcceptance();
}

void TSuffStatSim::startupStep(int s) { step(s, "start-up simulation " + my_string(s)); }

void TSuffStatSim::chainStep(int s) {
    step(s, "simulation " + my_string(s));
    // Written after the acceptance test, so a rejected proposal records the restored state once
    // more. Start-up steps write nothing.
    myOutputFiles->writeSimulations(s);
}

void TSuffStatSim::checkAcceptance() {
    double d = myBlocks->calculateDistance(myData.get());
    // A distance equal to the threshold is rejected, and so is a nan, which the plain opposite
    // comparison would let through.
    if (!(d < myBlocks->getThreshold())) {
        inputFiles->priors->resetOldValues();
        myData->resetOldValues();
        ++nbSimulationsLargerThreshold;
        return;
    }
    // Drawn only for proposals below the threshold; a refusal here restores the old state but does
    // not count as a distance that was too large.
    if (calculcateH()) {
        ++nbSimulationsAccepted;
        inputFiles->priors->saveOldValues();
        myData->saveOldValues();
        return;
    }
    inputFiles->priors->resetOldValues();
    myData->resetOldValues();
}

}  // namespace kestrune
