#include "sampling/standard_sim.h"

#include <climits>
#include <cmath>
#include <ctime>

namespace {

// A number of the input file as a count, truncated toward zero.
int countFrom(double value) {
    if (!(value > INT_MIN)) return INT_MIN;
    if (!(value < INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

float minutesSince(std::clock_t start) {
    return static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
}

}  // namespace

TStandardSim::TStandardSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : TSim(gotParameters, logFile, randomGenerator) {
    nbSims = countFrom(gotParameters->getdoubleParameter("nbSims"));
    logFile->write("  - performing a total of " + my_string(nbSims) + " simulations");
    repeatsPerParameterVector = countFrom(gotParameters->getdoubleParameter("runsPerParameterVector", false));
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
    std::clock_t start = std::clock();
    myOutputFiles = std::make_unique<TOutputVector>("1", outName, myData.get(), inputFiles.get(),
                                                    addDistanceToOutputfile, writeSeparateOutputFiles, "");
    if (gotParameters->getParameter("writeHeader", false) == "1") {
        if (doLinearComb)
            myOutputFiles->writeHeader(myLinearComb.get());
        else
            myOutputFiles->writeHeader();
    }
    logFile->flush("- performing simulations ... (0%)");
    float shown = 0.0f;
    for (int s = 0; s < nbSims; ++s) {
        inputFiles->createNewInputFiles(s);
        for (int r = 0; r < repeatsPerParameterVector; ++r) {
            inputFiles->performSimulations(s);
            myData->calculateSumStats(s);
            recordRun(s);
            float progress = std::floor(static_cast<float>(s) * 100.0f / static_cast<float>(nbSims));
            if (progress > shown) {
                shown = progress;
                logFile->overFlush("- performing simulations ... (" + my_string(static_cast<int>(progress)) + "%)");
            }
        }
    }
    logFile->overWrite("- performing simulations ... done in " + my_string(minutesSince(start)) + " min!");
    myOutputFiles.reset();
    return 1;
}
