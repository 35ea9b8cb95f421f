#ifndef KESTRUNE_MCMC_SIM_H
#define KESTRUNE_MCMC_SIM_H

#include "sampling/chain_sim.h"

namespace kestrune {

// MCMC without likelihoods: the calibration fixes the standardisation of the
// distance, its threshold and the proposal widths; a proposal of all simple
// priors is accepted when its distance is below the threshold and the prior
// ratio passes a Metropolis-Hastings test.
class TMcmcSim : public TChainSim {
public:
    TMcmcSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator);

    int runSimulations() override;

protected:
    void startupStep(int s) override;
    void chainStep(int s) override;

private:
    double threshold = 0.0;
    double distance = 0.0;
    double oldDistance = 0.0;
    int repeatsPerParameterVector;

    void initialCalibration();
    // s is the statistics programs' simulation number; `simulation` names
    // the simulation in errors.
    void performSimulation(int s, const my_string& simulation);
    void performSimulationSeveralRepeats(int n, int s, const my_string& simulation);
    void simulateProposal(int s, const my_string& simulation);
    void checkAcceptance();
};

}  // namespace kestrune

#endif
