// The older build's steps of the estimation base: a singular regression ends
// the run with the matrix library's own message (after a line naming the
// cause), joint densities always come from the grid, the chain reports no
// acceptance rate, and its own log texts.
#include <cmath>
#include <ctime>
#include <string>

#include "estimation/base_estimation.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

const TBaseEstimation::TTexts& TBaseEstimation::texts() {
    static const TTexts older = {
        "   - calculating posterior densities for ",
        "   - calculating joint posterior densities for parameters ",
        "      - starting chain at radom location from the approximate joint posterior",
        "      - starting chain at radom location within the parameter range",
    };
    return older;
}

void TBaseEstimation::performLinearRegression(bool verbose) {
    if (verbose) logfile->flush("   - performing local linear regression ...");
    fitRetainedRegression();
    try {
        SigmaSInv = invertedOrFault(SigmaS, TMatrixFault::residualCovariance);
    } catch (const TMatrixFault& f) {
        // The line naming the cause first, then the matrix library's own
        // message, which this build has always ended with.
        throw TException(matrixFailure(f) + "\nERROR: " + f.libraryText, _FATAL_ERROR);
    }
    if (verbose) logfile->write(" done!");
    checkResidualDegreesOfFreedom();
    checkPrecisionOfStatistics(mySimData->paramMatrix, mySimData->statMatrix);
}

void TBaseEstimation::readJointDensitySource(TParameters*) { jointPosteriorDensityFromMCMC = false; }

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
        int progress = static_cast<int>(static_cast<float>(i) * 100.0f / static_cast<float>(L));
        if (progress > shown) {
            shown = progress;
            logfile->overFlush(text + " (" + my_string(progress) + "%)");
        }
    }
    float minutes = static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
    logfile->overWrite(text + " done in " + my_string(minutes) + "min!" + my_string(std::string(44, ' ').c_str()));
}

}  // namespace kestrune
