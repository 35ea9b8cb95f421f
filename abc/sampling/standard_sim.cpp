#include "sampling/standard_sim.h"

#include "sampling/progress_line.h"

namespace kestrune {

TStandardSim::TStandardSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : TSim(gotParameters, logFile, randomGenerator) {
    nbSims = gotParameters->getIntParameter("nbSims", true, 0);
    logFile->write("  - performing a total of " + my_string(nbSims) + " simulations");
    repeatsPerParameterVector = gotParameters->getIntParameter("runsPerParameterVector", false, 0);
    if (repeatsPerParameterVector == 0) repeatsPerParameterVector = 1;
    logFile->write("- " + my_string(repeatsPerParameterVector) + " repeats per parameter vector");
}

void TStandardSim::recordRun(int simnum) {
    double distance = addDistanceToOutputfile ? calcDistance() : 0.0;
    if (!doLinearComb) {
        myOutputFiles->writeSimulations(simnum, distance);
        return;
    }
    // The distance has computed the combinations already.
    if (!addDistanceToOutputfile) myLinearComb->calcSimDataPCA(myData->pointersToSimData);
    myOutputFiles->writeSimulations(simnum, myLinearComb.get(), distance);
}

int TStandardSim::runSimulations() {
    myOutputFiles = std::make_unique<TOutputVector>("1", outName, myData.get(), inputFiles.get(),
                                                    addDistanceToOutputfile, writeSeparateOutputFiles, "");
    if (gotParameters->getParameter("writeHeader", false) == "1") {
        if (doLinearComb)
            myOutputFiles->writeHeader(myLinearComb.get());
        else
            myOutputFiles->writeHeader();
    }
    TProgressLine progress(logFile, "- performing simulations ...");
    for (int s = 0; s < nbSims; ++s) {
        inputFiles->createNewInputFiles(s);
        for (int r = 0; r < repeatsPerParameterVector; ++r) {
            inputFiles->performSimulations(s);
            myData->calculateSumStats(s);
            recordRun(s);
            progress.show(s, nbSims);
        }
    }
    progress.close("- performing simulations ... done in " + my_string(progress.minutes()) + " min!");
    myOutputFiles.reset();
    return 1;
}

}  // namespace kestrune
