/*
 * Reads and logs the two counts that shape a standard run: how many parameter vectors are drawn
 * and how often each is simulated.
 */
#include "sampling/standard_sim.h"

#include "sampling/progress_line.h"

namespace kestrune {

TStandardSim::TStandardSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : TSim(gotParameters, logFile, randomGenerator) {
    nbSims = gotParameters->getIntParameter("nbSims", true, 0);
    logFile->write("  - performing a total of " + my_string(nbSims) + " simulations");
    repeatsPerParameterVector = gotParameters->getIntParameter("runsPerParameterVector", false, 0);
    // With zero repeats the run's inner loop would simulate and record nothing.
    if (repeatsPerParameterVector == 0) repeatsPerParameterVector = 1;
    logFile->write("- " + my_string(repeatsPerParameterVector) + " repeats per parameter vector");
}

}  // namespace kestrune
