/*
 * Estimates one posterior from several independent replicates that share the same parameters.
 * Distances are summed over the replicates for a single rejection, one regression is fitted to the
 * retained simulations, and the replicates then enter the posterior through overrides of
 * calculate_T_j and calculate_v_j. Marginal densities are reported for each replicate and for the
 * whole set. The regression has to come before the posterior, because both overrides use its
 * results.
 */
#include "estimation/independant_measures_estimation.h"

#include <vector>

#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

TIndependantMeasuresEstimation::TIndependantMeasuresEstimation(TParameters* parameters, TRandomGenerator* generator,
                                                               TLog* log)
    : TBaseEstimation(parameters, generator, log) {}

void TIndependantMeasuresEstimation::performEstimations() {
    logfile->write("Independant Realizations Estimation:");
    logfile->write("------------------------------------");
    standardize();
    estimated = "the whole data set";
    makeRejection();
    preparePosteriorDensityPoints();
    // Checked before the regression, which could not invert the residual covariance if a statistic
    // were constant.
    my_string monomorphic = mySimData->checkIfstatsArePolymorphic();
    if (!monomorphic.empty())
        throw TException("The statistic '" + monomorphic + "' is monomorphic among the retained simulations",
                         _FATAL_ERROR);
    prepareDiracPeaks(false);
    preparePrior(false);
    performLinearRegression(false);
    // The base works out a data term of its own from obsValues before it asks
    // for the replicates' one; the last replicate is what obsValues ends
    // with anyway.
    myObsData->getObsValuesIntoColumnVector(numReplicates() - 1, obsValues);
    calculatePosterior(false);
    reportPosteriorTrust("the whole data set");
    writePosteriorFiles("");
    writePosteriorCharacteristics("");
    printMarginalDensity(0);
    if (writeSmoothedsimsUsed) {
        calculateSmoothedRetainedMatrix();
        writeSmoothedSimsUsed("");
    }
    logfile->write("Finished estimations!");
}

void TIndependantMeasuresEstimation::makeRejection() {
    long M = mySimData->numReadSims;
    std::vector<float> sum(M), distances(M);
    logfile->write("Calculating distances for all data sets:");
    TObsData* obs = distFromDifferentStats ? myObsDataForDist.get() : myObsData.get();
    TSimData* sims = distFromDifferentStats ? mySimDataForDistForDist.get() : mySimData.get();
    // The first replicate's distances go straight into sum and later ones are added, so a
    // simulation at distances 1, 2 and 4 from three replicates counts as 7.
    sims->calculateDistances(obs->getObservedValues(0), sum.data(), false);
    for (int z = 1; z < numReplicates(); ++z) {
        sims->calculateDistances(obs->getObservedValues(z), distances.data(), false);
        for (long s = 0; s < M; ++s) sum[s] += distances[s];
    }
    // The threshold applies to the summed distance, so a suitable value grows with the number of
    // replicates.
    mySimData->fillStatAndParamMatrices(sum.data(), thresholdDefined, threshold, retainedDefined, numToRetain, false);
    mySimData->checkEnoughRetained();
    checkRetainedDistances(sum.data());
    // The -1 stands where a single replicate's number would go, since this set belongs to all of
    // them.
    if (writeRetainedSimulations) mySimData->writeRetained(outputPrefix, sum.data(), -1);
}

Matrix TIndependantMeasuresEstimation::calculate_T_j() {
    // Each replicate adds the same precision: in one dimension, three replicates of precision 2
    // and a peak precision of 100 give 1 / 106.
    Matrix A = static_cast<double>(numReplicates()) * (CHat.t() * SigmaSInv * CHat);
    return invertedOrFault(A + SigmaThetaInv, TMatrixFault::peakCovariance);
}

ColumnVector TIndependantMeasuresEstimation::calculate_v_j(ColumnVector theta_j) {
    // The data part is the same for every retained simulation, so it is summed over the replicates
    // once and kept. The first call must therefore come after the regression, whose c_zero, CHat
    // and SigmaSInv it uses.
    if (!v_jPrecomputed) {
        ColumnVector D(c_zero.Nrows());
        D = 0.0;
        for (int z = 0; z < numReplicates(); ++z) {
            myObsData->getObsValuesIntoColumnVector(z, obsValues);
            D += obsValues - c_zero;
        }
        v_jPreComputedPart = CHat.t() * SigmaSInv * D;
        v_jPrecomputed = true;
    }
    ColumnVector v = SigmaThetaInv * theta_j;
    return v_jPreComputedPart + v;
}

void TIndependantMeasuresEstimation::printMarginalDensity(int) {
    Matrix D, D_inv;
    modelCovariance(D, D_inv);
    // The densities of the retained simulations must be there before pValueOf compares an observed
    // one with them.
    if (calcObsPValue != 0) calculateMarginalDensitiesOfRetained(D, D_inv);
    logfile->write("   - marginal density: ");
    TMarginalDensityKernel kernel(D, D_inv, c_zero, CHat, mySimData->paramMatrix, mySimData->numReadSims);
    // All replicates are kept because the density of the whole set is evaluated from them together
    // after the loop.
    std::vector<ColumnVector> replicates(numReplicates());
    for (int z = 0; z < numReplicates(); ++z) {
        myObsData->getObsValuesIntoColumnVector(z, replicates[z]);
        double f = checkedDensity(kernel, "observed data set " + my_string(z), kernel.evaluate(replicates[z]));
        if (calcObsPValue != 0) {
            float pValue = pValueOf(f);
            logfile->write("        - Obs_" + my_string(z) + "\t" + my_string(f) + "\t(p-value " + my_string(pValue) +
                           ")");
            mdFile << z << '\t' << f << '\t' << pValue << '\n';
        } else {
            logfile->write("        - Obs_" + my_string(z) + "\t" + my_string(f));
            mdFile << z << '\t' << f << '\n';
        }
    }
    // The whole set gets a single density and no p-value, so its row has two columns even when the
    // rows above have three.
    double F = checkedDensity(kernel, "the whole data set", kernel.evaluateReplicates(replicates));
    logfile->write("        - whole data set\t" + my_string(F));
    mdFile << "wholeDataSet\t" << F << '\n';
    mdFile.close();
}

}  // namespace kestrune
