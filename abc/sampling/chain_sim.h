#ifndef KESTRUNE_CHAIN_SIM_H
#define KESTRUNE_CHAIN_SIM_H

#include <memory>

#include "sampling/output.h"
#include "sampling/sim.h"
#include "sampling/sim_database.h"

namespace kestrune {

// What the two likelihood-free MCMC samplers share: their keys, the start-up
// that must reach two acceptances before the chain proper, the chain loop
// with its progress and summary, and the prior-ratio test. Each sampler
// supplies its own proposal, simulation and acceptance test per step.
class TChainSim : public TSim {
public:
    // Reads the shared keys; calibrationKey names the key of the calibration
    // file, which the two samplers spell differently.
    TChainSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator, const char* title,
              const char* calibrationKey);

protected:
    int nbSims;
    my_string calibrationFile;
    std::unique_ptr<TSimDatabase> myCaliData;
    std::unique_ptr<TOutputVector> myOutputFiles;
    int burninLength;
    int burninTrials;
    int burninAttemps = 0;
    float thresholdProportion;
    float mcmc_range_proportion;
    bool stopIfBurninFailed;
    int nbSimulationsPerformed = 0;
    int nbSimulationsAccepted = 0;
    int nbSimulationsWhereHAboveOne = 0;
    int nbSimulationsLargerThreshold = 0;

    void resetCounters();
    // The calibration table from the calibration file, or from calibration
    // simulations.
    void fillCalibrationTable();
    bool calculcateH();
    void performBurnin();
    // Start-up, then the chain proper with one output line per step.
    void runChain(const char* attemptsLine);

    // One step of the start-up (s counts within the attempt) and of the
    // chain proper (s from 1); both propose, simulate and test acceptance.
    virtual void startupStep(int s) = 0;
    virtual void chainStep(int s) = 0;
};

}  // namespace kestrune

#endif
