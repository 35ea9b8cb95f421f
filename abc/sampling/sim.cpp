/*
 * Brings a sampler to the point where it can run, and carries out its calibration simulations. The
 * constructor works in a fixed order: settings, child output, input files, one initial simulation,
 * then the data object that reads its results, and last the optional linear combinations. Later
 * simulations repeat the same path: new input files, the simulation programs, the summary
 * statistics, and then a distance or a table row.
 */
#include "sampling/sim.h"

#include <fcntl.h>
#include <unistd.h>

#include "sampling/exception.h"
#include "sampling/progress_line.h"

namespace kestrune {

// A descriptor of -1 means that no file was opened, so there is nothing to close.
TChildOutputFile::~TChildOutputFile() {
    if (descriptor >= 0) close(descriptor);
}

void TChildOutputFile::open(const my_string& name) {
    descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
    if (descriptor < 0) throw TException("Failed to open output file '" + name + "'", _FATAL_ERROR);
}

TSim::TSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : logFile(logFile), randomGenerator(randomGenerator), gotParameters(gotParameters) {
    logFile->write("- output files:");
    outName = gotParameters->getPathPrefixParameter("outName");
    logFile->write("  - prefix for output files: " + outName);
    writeSeparateOutputFiles = gotParameters->getdoubleParameter("separateOutputFiles", false) != 0.0;
    logFile->write(writeSeparateOutputFiles ? "  - a separate Outputfile is written for every obs file"
                                            : "  - all Statistics are written in one single Outputfile");
    addDistanceToOutputfile = gotParameters->getdoubleParameter("addDistanceToOutputfile", false) != 0.0;
    if (addDistanceToOutputfile) logFile->write("  - the Distance is added to the output files");
    // Has to come before the input files and the data object are built, as both are handed this
    // descriptor if it is open.
    openChildOutput();

    inputFiles = std::make_unique<TInputFileVector>(gotParameters, logFile, randomGenerator);
    if (childOutput.isOpen()) inputFiles->setOutputFile(childOutput.get());
    logFile->write("- Initialization:");
    logFile->write("  - create first input file and initialize ....");
    // The simulated data are what the initial simulation writes from here on.
    const timespec initialStart = TDataVector::fileSystemTime();
    inputFiles->createNewInputFiles(-1);
    inputFiles->priors->saveOldValues();
    // A statistics file left by an earlier run must not pass for this one's.
    inputFiles->setFilesWrittenBySimulations(
        TDataVector::statisticsWrittenBySimulations(gotParameters, inputFiles.get()));
    inputFiles->performSimulations(-1);

    myData = std::make_unique<TDataVector>(gotParameters, inputFiles.get(), logFile, initialStart);
    if (childOutput.isOpen()) myData->setOutputFile(childOutput.get());
    myData->initializeDataObjects();

    linearCombFileName = gotParameters->getParameter("linearCombName", false);
    // Without a file of linear combinations myLinearComb stays null and doLinearComb false, so
    // calcDistance() uses the plain statistics.
    if (linearCombFileName.empty()) return;
    if (writeSeparateOutputFiles)
        throw TException("Linear transformation can not be used if several output files are written!", _FATAL_ERROR);
    doLinearComb = true;
    logFile->write("- Linear combinations:");
    logFile->write("  - defined in file '" + linearCombFileName + "'");
    doBoxCox = gotParameters->getdoubleParameter("doBoxCox", false) != 0.0;
    if (doBoxCox) logFile->write("  - all statistics are Box-Cox tranformed prior to linear combination computation");
    createLinearCombObject();
}

// Needs initialized data objects: the names select the columns and the observed data are
// transformed once here, ahead of the first distance.
void TSim::createLinearCombObject() {
    std::vector<my_string> names = myData->getNamesVector();
    if (doBoxCox)
        myLinearComb = std::make_unique<TLinearCombBoxCox>(linearCombFileName, names);
    else
        myLinearComb = std::make_unique<TLinearComb>(linearCombFileName, names);
    myLinearComb->calcObsLinearComb(myData->getObsDataVector());
}

double TSim::calcDistance() {
    if (doLinearComb) return myData->calculateDistance(myLinearComb.get());
    return myData->calculateDistance();
}

std::unique_ptr<TSimDatabase> TSim::performCalibratingSimulations(int numCaliSims) {
    my_string text = "    - performing " + my_string(numCaliSims) + " calibration simulations ...";
    TProgressLine progress(logFile, text);
    auto table = std::make_unique<TSimDatabase>(numCaliSims, myData.get(), inputFiles.get(), logFile);
    // The order within a round matters: addSimToDB() copies the current prior values and
    // statistics, so it must run after calculateSumStats() and before the next round draws new
    // values.
    for (int i = 0; i < numCaliSims; ++i) {
        inputFiles->createNewInputFiles(-1);
        inputFiles->performSimulations(-1);
        myData->calculateSumStats(-1, "calibration simulation " + my_string(i));
        // A negative distance is not stored; the row's distance stays undefined until the table's
        // calculateDistances() fills it.
        table->addSimToDB(myData.get(), inputFiles.get(), -1.0);
        progress.show(i, numCaliSims);
    }
    progress.close(text + " done in " + my_string(progress.minutes()) + "min!");
    table->writeToFile(TSimDatabase::defaultFileName);
    return table;
}

}  // namespace kestrune
