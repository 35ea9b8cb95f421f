#ifndef KESTRUNE_STANDARD_SIM_H
#define KESTRUNE_STANDARD_SIM_H

#include <memory>

#include "sampling/output.h"
#include "sampling/sim.h"

namespace kestrune {

// Plain sampling from the prior: every simulation is recorded; the
// rejection is left to the estimation.
class TStandardSim : public TSim {
public:
    TStandardSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator);

    int runSimulations() override;

private:
    int nbSims;
    int repeatsPerParameterVector;
    std::unique_ptr<TOutputVector> myOutputFiles;

    void recordRun(int simnum);
};

}  // namespace kestrune

#endif
