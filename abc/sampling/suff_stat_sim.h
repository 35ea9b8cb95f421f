#ifndef KESTRUNE_SUFF_STAT_SIM_H
#define KESTRUNE_SUFF_STAT_SIM_H

#include <memory>

#include "sampling/chain_sim.h"
#include "sampling/suff_stat_block.h"

namespace kestrune {

// Block-wise MCMC without likelihoods: each step moves the priors of one
// block chosen at random and judges the proposal only by that block's linear
// combinations, against that block's threshold.
class TSuffStatSim : public TChainSim {
public:
    TSuffStatSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator);

    int runSimulations() override;

protected:
    void startupStep(int s) override;
    void chainStep(int s) override;

private:
    std::unique_ptr<TSuffStatBlockVector> myBlocks;
    my_string suffStatFileName;

    void initialCalibration();
    // One proposal of a block, its simulation and the acceptance test; the
    // simulation named so in errors.
    void step(int s, const my_string& simulation);
    void performSimulation(const my_string& simulation);
    void checkAcceptance();
};

}  // namespace kestrune

#endif
