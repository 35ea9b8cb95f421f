// The older build's standard sampler: its table has no linear-combination
// columns, and its closing line no blank before "min!".
#include "sampling/progress_line.h"
#include "sampling/standard_sim.h"

namespace kestrune {

// Parameter files are rewritten once per simulation number s, so the repeats of one s share their
// parameter values: 3 simulations with 2 repeats write 3 sets of inputs and 6 results.
int TStandardSim::runSimulations() {
    myOutputFiles = std::make_unique<TOutputVector>("1", outName, myData.get(), inputFiles.get(),
                                                    addDistanceToOutputfile, writeSeparateOutputFiles, "");
    if (gotParameters->getParameter("writeHeader", false) == "1") myOutputFiles->writeHeader();
    TProgressLine progress(logFile, "- performing simulations ...");
    for (int s = 0; s < nbSims; ++s) {
        inputFiles->createNewInputFiles(s);
        for (int r = 0; r < repeatsPerParameterVector; ++r) {
            inputFiles->performSimulations(s);
            // The statistics must be computed before the distance is taken, since calcDistance is
            // to judge this run and not the previous one.
            myData->calculateSumStats(s);
            if (addDistanceToOutputfile)
                myOutputFiles->writeSimulations(s, calcDistance());
            else
                myOutputFiles->writeSimulations(s);
            progress.show(s, nbSims);
        }
    }
    progress.close("- performing simulations ... done in " + my_string(progress.minutes()) + "min!");
    // Destroys the output objects before the method returns, not with the sampler.
    myOutputFiles.reset();
    return 1;
}

}  // namespace kestrune
