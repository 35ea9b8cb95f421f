// The standard estimation's steps for one observed data set, its files and
// log lines, apart from its set-up and measures so that a build may order
// and word them in its own way.
#include <iostream>

#include "estimation/output_file.h"
#include "estimation/standard_estimation.h"

namespace kestrune {

using NEWMAT::Matrix;

namespace {

// The position is the link: openAccuracyFiles opens accuracyFiles[f] under the name at index f, so
// moving a name here changes which stream writes to that file.
const char* const accuracyFileNames[5] = {"quantilesOfTrueParameters.txt", "accuracyMeasuresRRMISE.txt",
                                          "accuracyMeasuresREMODE.txt", "accuracyMeasuresREMEAN.txt",
                                          "accuracyMeasuresREMEDIAN.txt"};

}  // namespace

void TStandardEstimation::announceStart() { std::cout << "Start TStandardEstimation" << std::endl; }

void TStandardEstimation::estimateDataSet(int i) {
    prepareDiracPeaks(false);
    preparePrior(true);
    // Has to precede printMarginalDensity, which takes the observed statistics from obsValues and
    // not from its own argument.
    myObsData->getObsValuesIntoColumnVector(i, obsValues);
    performLinearRegression(true);
    calculatePosterior(true);
    reportPosteriorTrust("observed data set " + my_string(i));
    printMarginalDensity(i);

    calculateSmoothedRetainedMatrix();
    logfile->flush("   - calculate common surface of prior and posterior ...");
    propCommonSurfacePriorPosterior << "Obs" << i;
    for (int p = 1; p <= numParams(); ++p) propCommonSurfacePriorPosterior << '\t' << getCommonSurfaceRetainedPosterior(p);
    propCommonSurfacePriorPosterior << '\n';
    logfile->write(" done!");

    // Passed to every writer below to mark the data set, so i = 3 gives "_Obs3".
    my_string tag = "_Obs" + my_string(i);
    writePosteriorFiles(tag);
    writePosteriorCharacteristics(tag);
    if (writeSmoothedsimsUsed) writeSmoothedSimsUsed(tag);
    if (trueParamsAvailable) writeAccuracyRows(i);
    if (doJointPosterior) {
        calculateJointPosterior();
        // A chain that fills the grid has to run before anything reads it.
        bool samplesFillGrid = jointPosteriorDensityFromMCMC && numJointSamples > 0;
        if (samplesFillGrid) generateSamplesFromJointPosteriors(tag);
        // Stays inside the doJointPosterior branch because openAccuracyFiles opens the HDI file
        // only under that flag.
        if (trueParamsAvailable) writeJointHDIRow(i);
        // The two conditions exclude each other, so samples are generated at most once per set.
        // With numJointSamples = 1000 they come before the HDI row if the density is taken from
        // MCMC, otherwise after it; with 0 neither call runs.
        if (numJointSamples > 0 && !samplesFillGrid) generateSamplesFromJointPosteriors(tag);
        writeJointPosteriorFiles(tag);
    }
    if (numSimsRetainedValidation > 0) performRetainedValidation(tag);
}

// Works on the obsValues and regression results that estimateDataSet has just set up; i only
// labels the message and the mdFile row.
void TStandardEstimation::printMarginalDensity(int i) {
    Matrix D, D_inv;
    modelCovariance(D, D_inv);
    // The densities of the retained simulations are needed only for the p-value, so this step is
    // skipped when none is asked for. It reuses the same D and D_inv as the observed density,
    // which keeps the two comparable.
    if (calcObsPValue != 0) calculateMarginalDensitiesOfRetained(D, D_inv);
    double f = observedMarginalDensity("observed data set " + my_string(i), D, D_inv, obsValues);
    if (calcObsPValue != 0) {
        float pValue = pValueOf(f);
        logfile->flush("   - marginal density: ");
        logfile->flush(f);
        logfile->write(" (p-value " + my_string(pValue) + ")");
        // This row has three columns, the one in the other branch two; a header for mdFile has to
        // follow calcObsPValue as well.
        mdFile << i << '\t' << f << '\t' << pValue << '\n';
    } else {
        logfile->flush("   - marginal density: ");
        logfile->write(f);
        mdFile << i << '\t' << f << '\n';
    }
}

void TStandardEstimation::openAccuracyFiles() {
    for (int f = 0; f < 5; ++f) {
        openOutputFile(accuracyFiles[f], outputPrefix + accuracyFileNames[f]);
        accuracyFiles[f] << "observedSet";
        myObsData->writeTrueParamsHeader(&accuracyFiles[f]);
        accuracyFiles[f] << '\n';
    }
    if (!doJointPosterior) return;
    openOutputFile(jointHDIFile, outputPrefix + "jointPosteriorHDIOfTrueParameters.txt");
    jointHDIFileOpen = true;
    jointHDIFile << "observedSet";
    for (auto& storage : jointPosteriorStorage)
        if (storage->allExpectedParamsMinusOneInArray(trueParamNumInSimData.data(), myObsData->numTrueParams)) {
            // The pointer is borrowed: jointPosteriorStorage keeps ownership and must outlive this
            // list. Storages are added in the same order as their header columns.
            reportedJointPosteriors.push_back(storage.get());
            jointHDIFile << '\t' << storage->getParameterString("_");
        }
    jointHDIFile << '\n';
}

}  // namespace kestrune
