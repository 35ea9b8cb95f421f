// Steps of the estimation base whose texts and behaviour a build may give in
// its own way: the regression's inversion, the source of the joint
// densities, the joint-posterior chain and the log texts.
#include <cmath>
#include <ctime>

#include "estimation/base_estimation.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

const TBaseEstimation::TTexts& TBaseEstimation::texts() {
    static const TTexts shared = {
        "   - calculating marginal posterior densities for ",
        "   - joint posterior densities for parameters ",
        "      - starting chain at random location from the approximate joint posterior",
        "      - starting chain at random location within the parameter range",
    };
    return shared;
}

void TBaseEstimation::performLinearRegression(bool verbose) {
    if (verbose) logfile->flush("   - performing local linear regression ...");
    fitRetainedRegression();
    try {
        SigmaSInv = invertedOrFault(SigmaS, TMatrixFault::residualCovariance);
    } catch (const TMatrixFault& f) {
        // The line naming the cause first, then the error this has always
        // ended with.
        throw TException(matrixFailure(f) + "\nERROR: Regression failed! Matrix seems singular!", _WARNING);
    }
    if (verbose) logfile->write(" done!");
    checkResidualDegreesOfFreedom();
    checkPrecisionOfStatistics(mySimData->paramMatrix, mySimData->statMatrix);
}

void TBaseEstimation::readJointDensitySource(TParameters* parameters) {
    jointPosteriorDensityFromMCMC =
        parameters->getdoubleParameter("jointPosteriorDensityFromMCMC", false) != 0.0 && samplesWithMCMC;
    // The chain's samples are then the only source of the joint densities;
    // without any the joint files would hold 0/0.
    if (jointPosteriorDensityFromMCMC && numJointSamples < 1)
        throw TException("'jointSamples' has to be set to 1 or more when 'jointPosteriorDensityFromMCMC' is on!",
                         _FATAL_ERROR);
}

void TBaseEstimation::runJointSampleMCMC(std::ofstream* out, TJointPosteriorStorage* storage) {
    JointSampleChain chain = startJointSampleChain(storage);
    ColumnVector& y = chain.y;
    const int g = storage->numParams();
    const long L = chain.length;
    const my_string& text = chain.text;
    std::clock_t start = std::clock();
    long accepted = 0;
    int shown = 0;
    for (long i = 0; i < L; ++i) {
        runMCMCStep(*storage, chain.T_G_inv, chain.width, y, chain.d_old, accepted);
        if (i % sampleMCMCSampling != 0) continue;
        *out << i;
        for (int a = 0; a < g; ++a) *out << '\t' << theatParameterScale(storage->parameters()[a], static_cast<float>(y(a + 1)));
        *out << '\n';
        if (jointPosteriorDensityFromMCMC) storage->addSampleToDensity(1.0f, &y);
        int progress = static_cast<int>(static_cast<float>(i) * 100.0f / static_cast<float>(L));
        if (progress > shown) {
            shown = progress;
            logfile->overFlush(text + " (" + my_string(progress) + "%, acceptance " +
                               my_string(static_cast<float>(accepted) / static_cast<float>(i)) + ")");
        }
    }
    float minutes = static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
    logfile->overWrite(text + " done in " + my_string(minutes) + " min!                         ");
    logfile->write("         - acceptance rate was " + my_string(static_cast<float>(accepted) / static_cast<float>(L)));
}

}  // namespace kestrune
