// The standard sampler's loop and table, apart from its set-up so that a
// build may write its table in its own way.
#include "sampling/progress_line.h"
#include "sampling/standard_sim.h"

namespace kestrune {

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
