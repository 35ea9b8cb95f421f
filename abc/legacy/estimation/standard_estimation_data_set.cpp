// The older build's standard estimation: joint posteriors before the marginal
// density, the joint files before the joint samples, no HDI of the true
// parameters, nothing written to standard output by the set-up.
#include "estimation/output_file.h"
#include "estimation/standard_estimation.h"

namespace kestrune {

using NEWMAT::Matrix;

namespace {

// Carries one observed data set through the standard estimation, from the prior and the regression
// to the posterior, the marginal density and the output files. The steps pass their results on
// through members such as obsValues and the output streams, so their order matters. Joint
// posteriors, smoothed simulations, accuracy rows and retained validation run only when their
// setting asks for them. The names below are matched by index to the streams in accuracyFiles.
const char* const accuracyFileNames[5] = {"quantilesOfTrueParameters.txt", "accuracyMeasuresRRMISE.txt",
                                          "accuracyMeasuresREMODE.txt", "accuracyMeasuresREMEAN.txt",
                                          "accuracyMeasuresREMEDIAN.txt"};

}  // namespace

void TStandardEstimation::announceStart() {}

void TStandardEstimation::estimateDataSet(int i) {
    prepareDiracPeaks(false);
    preparePrior(true);
    // Loads the values that printMarginalDensity() later hands to observedMarginalDensity(), so
    // this has to come before it for the same i.
    myObsData->getObsValuesIntoColumnVector(i, obsValues);
    performLinearRegression(false);
    calculatePosterior(true);
    reportPosteriorTrust("observed data set " + my_string(i));
    // The same flag guards the joint files and the joint samples further down, so neither is asked
    // for without this calculation.
    if (doJointPosterior) calculateJointPosterior();
    printMarginalDensity(i);

    calculateSmoothedRetainedMatrix();
    logfile->flush("   - calculate common surface of prior and posterior ...");
    propCommonSurfacePriorPosterior << "Obs" << i;
    // One row per data set: its label, then a tab and a value for each parameter, counted from 1.
    for (int p = 1; p <= numParams(); ++p) propCommonSurfacePriorPosterior << '\t' << getCommonSurfaceRetainedPosterior(p);
    propCommonSurfacePriorPosterior << '\n';
    logfile->write(" done!");

    my_string tag = "_Obs" + my_string(i);
    writePosteriorFiles(tag);
    writePosteriorCharacteristics(tag);
    if (doJointPosterior) writeJointPosteriorFiles(tag);
    if (writeSmoothedsimsUsed) writeSmoothedSimsUsed(tag);
    if (trueParamsAvailable) writeAccuracyRows(i);
    if (doJointPosterior && numJointSamples > 0) generateSamplesFromJointPosteriors(tag);
    if (numSimsRetainedValidation > 0) performRetainedValidation(tag);
}

void TStandardEstimation::printMarginalDensity(int i) {
    Matrix D, D_inv;
    modelCovariance(D, D_inv);
    // Needed only for the p-value, and has to run before pValueOf(). When calcObsPValue is 0 it is
    // skipped and the row in mdFile has two columns instead of three.
    if (calcObsPValue != 0) calculateMarginalDensitiesOfRetained(D, D_inv);
    double f = observedMarginalDensity("observed data set " + my_string(i), D, D_inv, obsValues);
    my_string line = "   - marginal density: " + my_string(f);
    if (calcObsPValue != 0) {
        float pValue = pValueOf(f);
        logfile->write(line + " (p-value " + my_string(pValue) + ")");
        mdFile << i << '\t' << f << '\t' << pValue << '\n';
    } else {
        logfile->write(line);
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
}

}  // namespace kestrune
