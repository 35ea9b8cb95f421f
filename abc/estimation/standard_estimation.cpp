/*
 * Runs the estimation for each observed data set and, on request, validates it on simulations
 * whose parameters are known. Per data set, distances lead to a rejection that fills the matrices
 * in mySimData, and the regression and posterior steps then work from those matrices. Validation
 * takes the same path with a simulation in place of the observed data and so overwrites that
 * shared state. Standardizing has to come before the first distance. Parameters count from 1 in
 * the posterior functions but from 0 in the simulation table, hence the shifts by one.
 */
#include "estimation/standard_estimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "estimation/output_file.h"
#include "estimation/row_faults.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

namespace {

[[noreturn]] void fail(const my_string& message) { throw TException(message, _FATAL_ERROR); }

// Returned by the accuracy measures when the posterior of a parameter failed, so the row keeps its
// number of columns and the run goes on.
constexpr float noNumber = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// The file with true values may cover just some of the estimated parameters, in its own order.
// trueParamNumInSimData translates a position in that file into the parameter number of the
// simulation table, counted from 0.
TStandardEstimation::TStandardEstimation(TParameters* parameters, TRandomGenerator* generator, TLog* log)
    : TBaseEstimation(parameters, generator, log) {
    announceStart();
    trueParamName = parameters->getParameter("trueParamName", false);
    if (!trueParamName.empty()) {
        trueParamsAvailable = true;
        // Has to come before the loop, which goes through the names this call reads.
        myObsData->readTrueFile(trueParamName);
        for (const my_string& name : myObsData->trueNameVector) {
            int num = mySimData->getParamNumberFromName(name);
            if (num < 0)
                fail("The parameter '" + name + "' is not estimated, but requested from the file with true parameter values!");
            // Entry j belongs to the true parameter j; the accuracy and joint rows rely on this
            // shared order.
            trueParamNumInSimData.push_back(num);
        }
    }
    retainedSimNumbersStored = false;
}

// When distances use statistics of their own, that second pair of simulated and observed data must
// be put on a common scale as well, or the two sides could not be compared.
void TStandardEstimation::standardize() {
    TBaseEstimation::standardize();
    if (standardizeStats && distFromDifferentStats) {
        logfile->flush("- Standardizing statistics used to calculate the distances...");
        mySimDataForDistForDist->standardizeStatistics();
        // Uses the means and deviations of the simulations, not of the observed data, so the
        // simulated statistics must have been standardized just before.
        myObsDataForDist->standardizeObservedValues(mySimDataForDistForDist->statMeans.data(),
                                                    mySimDataForDistForDist->statSDs.data());
        logfile->write(" done!");
    }
}

// Files are opened before the loop and closed after the validation. A data set with a statistic
// that is constant among its retained simulations is skipped with a warning, and the loop goes on
// to the next.
void TStandardEstimation::performEstimations() {
    logfile->write("ABC-GLM Estimations:");
    logfile->write("--------------------");
    standardize();
    preparePosteriorDensityPoints();
    if (trueParamsAvailable) openAccuracyFiles();
    for (int i = 0; i < myObsData->numObsDataSets; ++i) {
        logfile->write("- performing estimations for observed data set " + my_string(i) + ":");
        estimated = "observed data set " + my_string(i);
        makeRejection(i, true);
        my_string monomorphic = mySimData->checkIfstatsArePolymorphic();
        if (!monomorphic.empty())
            logfile->warning("   - the statistic '" + monomorphic +
                             "' is monomorphic among the retained simulations -> Skipping this dataset!");
        else
            estimateDataSet(i);
        logfile->write("   - finished estimations for data set " + my_string(i) + "!");
    }
    // Each validated simulation triggers a rejection of its own, so the matrices of the last data
    // set are gone after this call.
    if (numSimsRandomValidation > 0) performRandomValidation("");
    closeFiles();
}

// Distances may come from the second table, but the retained rows are taken from mySimData. Row s
// must therefore be the same simulation in both tables, and the second must not have more rows
// than the buffer, which is sized by mySimData.
void TStandardEstimation::makeRejection(int i, bool verbose) {
    std::vector<float> distances(mySimData->numReadSims);
    if (distFromDifferentStats)
        mySimDataForDistForDist->calculateDistances(myObsDataForDist->getObservedValues(i), distances.data(), false);
    else
        mySimData->calculateDistances(myObsData->getObservedValues(i), distances.data(), false);
    fillParamStatsMatricies(distances.data(), verbose);
    checkRetainedDistances(distances.data());
    if (writeRetainedSimulations) mySimData->writeRetained(outputPrefix, distances.data(), i);
    // The numbers are copied because the validation refills the retained set of mySimData for each
    // simulation it tests.
    if (numSimsRetainedValidation > 0) {
        retainedSimNumbers.assign(mySimData->numUsedSims, 0);
        mySimData->fillArrayWithNumbersOfRetainedSims(retainedSimNumbers.data());
        retainedSimNumbersStored = true;
        numRetainedSims = mySimData->numUsedSims;
    }
}

// Data sets and validation share this step, so both use the same tolerance and retention settings,
// and too few retained simulations end the run in either case.
void TStandardEstimation::fillParamStatsMatricies(const float* distances, bool verbose) {
    mySimData->fillStatAndParamMatrices(distances, thresholdDefined, threshold, retainedDefined, numToRetain, verbose);
    mySimData->checkEnoughRetained();
}

// Adds one line per data set to each of the five files. The case numbers tie a file's position in
// accuracyFiles to its measure, so the files must be opened in this order.
void TStandardEstimation::writeAccuracyRows(int i) {
    for (int f = 0; f < 5; ++f) {
        std::ofstream& out = accuracyFiles[f];
        out << i;
        for (int j = 0; j < myObsData->numTrueParams; ++j) {
            int p = trueParamNumInSimData[j] + 1;
            float t = myObsData->getTrueParam(i, j);
            float value = 0.0f;
            switch (f) {
                case 0: value = getquantileOfTrueParam(p, t); break;
                case 1: value = getRMISEOfTrueParam(p, t); break;
                case 2: value = getREMODEOfTrueParam(p, t); break;
                case 3: value = getREMEANOfTrueParam(p, t); break;
                default: value = getREMEDIANOfTrueParam(p, t); break;
            }
            out << '\t' << value;
        }
        out << '\n';
    }
}

// One column per reported joint posterior: the true values of its parameters form a point, and the
// storage gives the HDI level at that point.
void TStandardEstimation::writeJointHDIRow(int i) {
    jointHDIFile << i;
    for (TJointPosteriorStorage* storage : reportedJointPosteriors) {
        const std::vector<int>& group = storage->parameters();
        ColumnVector position(static_cast<int>(group.size()));
        for (size_t a = 0; a < group.size(); ++a) {
            int p = group[a] - 1;
            // The search result is used directly as an index, so each parameter of a reported
            // group must be among those with a true value.
            auto it = std::find(trueParamNumInSimData.begin(), trueParamNumInSimData.end(), p);
            float t = myObsData->getTrueParam(i, static_cast<int>(it - trueParamNumInSimData.begin()));
            float mn = mySimData->paramMinima[p], mx = mySimData->paramMaxima[p];
            // The joint posterior is addressed on the 0 to 1 scale: with a range from 2 to 10, a
            // true value of 4 becomes 0.25.
            position(static_cast<int>(a) + 1) = (t - mn) / (mx - mn);
        }
        jointHDIFile << '\t' << storage->getHDIAt(&position);
    }
    jointHDIFile << '\n';
}

void TStandardEstimation::closeFiles() {
    // These files are opened only when true parameters were given, hence the check.
    for (auto& f : accuracyFiles)
        if (f.is_open()) f.close();
    if (jointHDIFileOpen) jointHDIFile.close();
    mdFile.close();
    propCommonSurfacePriorPosterior.close();
}

// Share of the marginal posterior's area that lies below t, with t on the parameter's original
// scale. The area is built from trapezoids between grid points, and a t outside the grid gives 0
// or 1.
float TStandardEstimation::getquantileOfTrueParam(int p, float t) const {
    if (posteriorFailed(p)) return noNumber;
    const int G = posteriorDensityPoints;
    auto x = [&](int k) { return thetaParameterScale(p, k); };
    auto P = [&](int k) { return static_cast<float>(posteriorMatrix(k, p)); };
    if (t < x(1)) return 0.0f;
    if (t > x(G)) return 1.0f;
    // Stops at the first grid point not below t, so t lies between points k - 1 and k. Starting at
    // 2 keeps k - 1 a valid index.
    int k = 2;
    while (k < G && t > x(k)) ++k;
    float S = 0.0f;
    // Adds up the whole intervals below t. Each trapezoid is left doubled; the 2 in the final
    // divisor makes up for it.
    for (int j = 2; j <= k - 1; ++j) S += P(j - 1) + P(j);
    float u = (t - x(k - 1)) / (x(k) - x(k - 1));
    // Density at t by linear interpolation, which closes the partial trapezoid. With densities 1,
    // 3, 1, step 0.5 and t halfway through the second interval, S is 4 and h is 2. For a range of
    // 10 and an area of 20 the result is 10 * (2 + 1.25) / 40 = 0.8125.
    float h = P(k - 1) + u * (P(k) - P(k - 1));
    float range = mySimData->paramMaxima[p - 1] - mySimData->paramMinima[p - 1];
    float quantile = static_cast<float>(range * (step * S + step * u * (h + P(k - 1))) / (2.0 * marginalAreas(p)));
    if (std::isfinite(quantile)) return quantile;
    // A range near the largest float leaves the product beyond single
    // precision, though the share is at most 1.
    return static_cast<float>(static_cast<double>(range) * (step * S + step * u * (h + P(k - 1))) /
                              (2.0 * marginalAreas(p)));
}

// The same share for a t already scaled to 0 to 1, as the validation supplies it. The range drops
// out because the area is taken from the scaled curve too.
float TStandardEstimation::getquantileOfTrueParamScaled(int p, float t) const {
    if (posteriorFailed(p)) return noNumber;
    const int G = posteriorDensityPoints;
    auto th = [&](int k) { return static_cast<float>(theta(k)); };
    auto P = [&](int k) { return static_cast<float>(posteriorMatrix(k, p)); };
    if (t < th(1)) return 0.0f;
    if (t > th(G)) return 1.0f;
    int k = 2;
    while (k < G && t > th(k)) ++k;
    float S = 0.0f;
    // Here the step is already part of S, unlike in the unscaled version.
    for (int j = 2; j <= k - 1; ++j) S += (P(j - 1) + P(j)) * step;
    float u = (t - th(k - 1)) / step;
    float h = P(k - 1) + u * (P(k) - P(k - 1));
    float F = static_cast<float>(getScaledArea(posteriorMatrix.Column(p)));
    return (S + (h + P(k - 1)) * step * u) / (2.0f * F);
}

// Searches by bisection for the level of the highest density interval that just reaches t: near 0
// for a t at the mode, near 1 far out in the tails. This relies on intervals growing with the
// level.
float TStandardEstimation::getPosteriorHDIOfTrueParamScaled(int p, float t, int halvings) const {
    if (posteriorFailed(p)) return noNumber;
    float level = 0.5f, delta = 0.25f;
    for (int i = 0; i < halvings; ++i) {
        float lo, up;
        getPosteriorHDIScaled(p, level, &lo, &up);
        if (lo == t || up == t) return level;
        // A t inside the interval asks for a smaller level, one outside for a larger. Inside at
        // 0.5 and outside at 0.25, for example, leads to 0.375. After 20 halvings the level is
        // known to about 5e-7.
        if (lo < t && t < up)
            level -= delta;
        else
            level += delta;
        delta /= 2.0f;
    }
    return level;
}

float TStandardEstimation::getRMISEOfTrueParam(int p, float t) const {
    if (posteriorFailed(p)) return noNumber;
    float Q = 0.0f;
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        float d = thetaParameterScale(p, k) - t;
        Q += step * static_cast<float>(posteriorMatrix(k, p)) * d * d;
    }
    float error = std::sqrt(Q / static_cast<float>(marginalAreas(p)));
    // Infinity and NaN both fail this test, so just those cases pay for the second sum in double
    // precision.
    if (std::isfinite(error)) return error;
    // Squares of values beyond 1e19 leave single precision.
    double wide = 0.0;
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        double d = static_cast<double>(thetaParameterScale(p, k)) - t;
        wide += step * static_cast<float>(posteriorMatrix(k, p)) * d * d;
    }
    return static_cast<float>(std::sqrt(wide / marginalAreas(p)));
}

// This and the next two measures are absolute differences in the parameter's own unit, not divided
// by the true value.
float TStandardEstimation::getREMODEOfTrueParam(int p, float t) const { return std::fabs(getPositionofMode(p) - t); }

float TStandardEstimation::getREMEANOfTrueParam(int p, float t) const { return std::fabs(getPosteriorMean(p) - t); }

float TStandardEstimation::getREMEDIANOfTrueParam(int p, float t) const {
    return std::fabs(getPosteriorquantile(p, 0.5f) - t);
}

// Needs a makeRejection with numSimsRetainedValidation above 0 beforehand, which stores the
// numbers. The limit comes from the table's current numUsedSims, so no other rejection may come in
// between. The first n stored simulations are used, without a random choice.
void TStandardEstimation::performRetainedValidation(const my_string& tag) {
    if (!retainedSimNumbersStored) fail("Number of retained simulations have not been stored!");
    long n = std::min(numSimsRetainedValidation, mySimData->numUsedSims);
    performValidation(n, retainedSimNumbers.data(), numRetainedSims, "RetainedValidation" + tag,
                      "   - perfoming validation using " + my_string(n) + " retained simulations ...");
}

// Draws from the whole table and so, unlike the retained validation, does not depend on an earlier
// rejection.
void TStandardEstimation::performRandomValidation(const my_string& tag) {
    long n = numSimsRandomValidation;
    std::vector<long> numbers(n);
    mySimData->fillArrayWithNumbersOfRandomSims(numbers.data(), n, randomGenerator);
    performValidation(n, numbers.data(), n, "RandomValidation" + tag,
                      "   - perfoming validation using " + my_string(n) + " random simulations ...");
}

// Treats each listed simulation as if it were observed and estimates it from the others. A row
// holds its number, the marginal density and, per parameter, the true value, its quantile and its
// HDI level. The call replaces obsValues and the retained matrices.
void TStandardEstimation::performValidation(long n, const long* numbers, long, const my_string& tag,
                                            const my_string& progress) {
    logfile->flush(progress + " (0%)");
    std::ofstream out;
    my_string name = outputPrefix + tag + ".txt";
    openOutputFile(out, name);
    out << "number\tmarginalDensity";
    for (const my_string& p : mySimData->paramNames) out << '\t' << p << "\tQuantile\tHPDI";
    out << '\n';
    std::vector<float> distances(mySimData->numReadSims);
    int shown = 0;
    // What made values of the file no number is said once per cause, after
    // the file, also when an error ends the run within it.
    TRowFaults faults;
    // The member points to a local object. Both ways out go through warnOfFaults, which resets the
    // pointer before that object is destroyed.
    validationFaults = &faults;
    validationFile = name;
    auto warnOfFaults = [&]() {
        validationFaults = nullptr;
        faults.warn(logfile, n, "validation simulations", name);
    };
    try {
        for (long pos = 0; pos < n; ++pos) {
            long s = numbers[pos];
            // Counted from 1, like the number written at the start of the row.
            validationRow = s + 1;
            // Leaving out simulation s matters because its distance to itself would be 0 and it
            // would be retained for its own estimate.
            if (distFromDifferentStats)
                mySimDataForDistForDist->calculateDistancesLeaveOneOut(s, distances.data(), false);
            else
                mySimData->calculateDistancesLeaveOneOut(s, distances.data(), false);
            fillParamStatsMatricies(distances.data(), false);
            checkRetainedDistances(distances.data());
            prepareDiracPeaks(false);
            preparePrior(false);
            // Taken from mySimData even when distances use the second table, since the regression
            // is fitted to the statistics of mySimData.
            mySimData->getStatValuesIntoColumnVector(s, obsValues);
            performLinearRegression(false);
            calculatePosterior(false);
            Matrix D, D_inv;
            modelCovariance(D, D_inv);
            double f = calculateMarginalDensity(D, D_inv, obsValues);
            out << s + 1 << '\t' << f;
            for (int p = 1; p <= numParams(); ++p) {
                // The scaled value goes to the grid-based functions, while the file receives the
                // value on its original scale.
                float v = mySimData->getParamValueScaled(s, p - 1);
                out << '\t' << mySimData->getParamValue(s, p - 1) << '\t' << getquantileOfTrueParamScaled(p, v) << '\t'
                    << getPosteriorHDIOfTrueParamScaled(p, v, 20);
            }
            out << '\n';
            // Cut to a whole percent, so the log changes at most 100 times: with n = 300 the first
            // update comes at the third simulation.
            int q = static_cast<int>(static_cast<float>(pos + 1) * 100.0f / static_cast<float>(n));
            if (q > shown) {
                shown = q;
                logfile->overFlush(progress + " (" + my_string(q) + "%)");
            }
        }
    } catch (...) {
        out.close();
        // Ends the unfinished progress line so that the warnings start on one of their own. Rows
        // written before the error stay in the file, and the error is passed on.
        if (!faults.empty()) logfile->newLine();
        warnOfFaults();
        throw;
    }
    out.close();
    // The trailing blanks cover what is left of the longer percentage text.
    logfile->overWrite(progress + " done!     ");
    warnOfFaults();
}

}  // namespace kestrune
