/*
 * Estimates parameter posteriors from simulations retained for their closeness to observed data,
 * using a linear regression of statistics on parameters. The constructor reads the settings and
 * loads both tables. The later steps share member matrices, so order matters: the grid, the Dirac
 * peaks, the prior copy, the regression and the observed values must be ready before
 * calculatePosterior, and the smoothed prior and the posterior before their overlap is taken.
 * Parameters are handled on a 0 to 1 scale and mapped back through their minima and maxima. Bad
 * settings and matrices that cannot be inverted end in an exception, while doubtful densities are
 * reported through fault, which writes to the log or, during a validation run, to a collector.
 */
#include "estimation/base_estimation.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string_view>

#include "estimation/kernel_sums.h"
#include "estimation/linear_regression.h"
#include "estimation/marginal_density_kernel.h"
#include "estimation/output_file.h"
#include "newmatap.h"
#include "sampling/exception.h"
#include "sampling/machine_memory.h"
#include "sampling/number_text.h"
#include "sampling/tokenizer.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

namespace {

[[noreturn]] void fail(const my_string& message) { throw TException(message, _FATAL_ERROR); }

// A column of kernel sums in which every grid point underflows: the kernels
// are narrower than the grid's step and fall between its points. Worked out
// again in logarithms, relative to its largest point, so that the density
// sits at the points nearest the kernels instead of being zero everywhere
// (whose area, mean and quantiles would be 0 / 0). False when even that
// leaves no positive point.
bool recompute_in_logarithms(std::vector<double>& column, const ColumnVector& theta, const std::vector<double>& means,
                             const std::vector<double>& weights, double tau) {
    // Written as a negation so that a tau of nan is refused along with zero and negative values,
    // before form divides by it.
    if (!(tau > 0.0)) return false;
    // The grid index k counts from 0 while the NEWMAT vector theta counts from 1, hence the shift;
    // means counts from 0 like the peaks j.
    auto form = [&](long k, int j) {
        double d = theta(static_cast<int>(k) + 1) - means[static_cast<std::size_t>(j)];
        return d * d / tau;
    };
    // The column is rewritten in place, and the finiteness of the returned value tells whether the
    // new numbers can be used.
    return std::isfinite(relative_kernel_sums(static_cast<long>(column.size()), weights, form, column));
}

// calculatePosterior compares this pointer by address to choose the wording of its report, so a
// failure of this kind has to be set from this constant and not from a literal with the same text.
const char* const narrowerThanFloats = "it is narrower than single precision resolves";

// The characteristics are worked out in single precision: a column whose
// largest point is this small would reach them as zeros.
bool underflows(const std::vector<double>& column) {
    double largest = 0.0;
    // Points that are not finite are skipped, so a column made up of nan or infinity counts as
    // underflowing. calculatePosterior therefore tests for finite values before it asks here.
    for (double v : column)
        if (std::isfinite(v)) largest = std::max(largest, v);
    return largest < 1e-30;
}

}  // namespace

// logfile is set in the initialiser list because readSettings already hands it to the data
// objects. The settings come before the files, which need outputPrefix for their names and the
// parameter names for the header. That header starts with a tab, which leaves the first column
// without a title.
TBaseEstimation::TBaseEstimation(TParameters* parameters, TRandomGenerator* generator, TLog* log)
    : randomGenerator(generator), logfile(log), sampleMCMCStart("random") {
    readSettings(parameters);
    openOutputFile(mdFile, outputPrefix + "marginalDensity.txt");
    openOutputFile(propCommonSurfacePriorPosterior, outputPrefix + "L1DistancePriorPosterior.txt");
    for (const my_string& name : mySimData->paramNames) propCommonSurfacePriorPosterior << '\t' << name;
    propCommonSurfacePriorPosterior << '\n';
}

TBaseEstimation::~TBaseEstimation() = default;

// The order of the reads matters: the simulation table is built against the observed data, the
// joint posterior columns are looked up in the simulation table, the default peak width depends on
// 'numRetained', and the validation count is capped by the number of simulations read.
void TBaseEstimation::readSettings(TParameters* parameters) {
    posteriorDensityPoints = parameters->getIntParameter("posteriorDensityPoints", false, INT_MIN);
    // A value of 0 selects the default of 100 points. The lower limit of 2 protects
    // preparePosteriorDensityPoints, which divides by the number of points minus one.
    if (posteriorDensityPoints == 0) posteriorDensityPoints = 100;
    if (posteriorDensityPoints < 2) fail("'posteriorDensityPoints' has to be set to 2 or more!");
    writeSmoothedsimsUsed = parameters->getdoubleParameter("writeRetained", false) != 0.0;
    outputPrefix = parameters->getPathPrefixParameter("outputPrefix", false);
    if (outputPrefix.empty()) outputPrefix = "ABC_GLM_";
    standardizeStats = parameters->getdoubleParameter("standardizeStats", false) != 0.0;

    my_string obsName = parameters->getParameter("obsName", true);
    // The observed data come first, since TSimData takes a pointer to them. myObsData keeps
    // ownership, so it has to stay alive as long as mySimData may use that pointer.
    myObsData = std::make_unique<TObsData>(obsName, logfile);
    my_string simName = parameters->getParameter("simName", true);
    my_string params = parameters->getParameter("params", true);
    long maxReadSims = parameters->getIntegerParameter("maxReadSims", true, 1, LONG_MAX);
    mySimData = std::make_unique<TSimData>(simName, params, maxReadSims, myObsData.get(), logfile);
    // The grid, and the posterior and the smoothed prior of every parameter.
    requireMemory(8.0 * posteriorDensityPoints * (2.0 * mySimData->numParams + 1),
                  "a grid of " + my_string(posteriorDensityPoints) + " points", "posteriorDensityPoints");

    parameters->getdoubleParameter("marginalSamples", false);
    samplesWithMCMC = parameters->getdoubleParameter("sampleMCMC", false) != 0.0;
    if (samplesWithMCMC) {
        // Each chain setting is read just when it is given, so that a missing one leaves the
        // member at the value it already has, such as the start \"random\" set by the constructor.
        if (parameters->parameterExists("sampleMCMCBurnin"))
            sampleMCMCBurnin = parameters->getIntParameter("sampleMCMCBurnin", true, 0);
        if (parameters->parameterExists("sampleMCMCRangeProp"))
            sampleMCMCRangeProp = static_cast<float>(parameters->getFiniteParameter("sampleMCMCRangeProp"));
        if (parameters->parameterExists("sampleMCMCSampling"))
            sampleMCMCSampling = parameters->getIntParameter("sampleMCMCSampling", true, INT_MIN);
        // A thinning below 1 would divide by zero when the chain writes.
        if (sampleMCMCSampling < 1) fail("'sampleMCMCSampling' has to be set to 1 or more!");
        if (parameters->parameterExists("sampleMCMCStart"))
            sampleMCMCStart = parameters->getParameter("sampleMCMCStart");
        if (sampleMCMCStart != "random" && sampleMCMCStart != "jointmode" && sampleMCMCStart != "jointposterior" &&
            sampleMCMCStart != "marginal")
            fail("'" + sampleMCMCStart + "' is an unknown tag used for 'sampleMCMCStart'!");
    }
    if (parameters->parameterExists("jointPosteriors")) {
        doJointPosterior = true;
        jointPosteriorDensityPoints = parameters->getIntParameter("jointPosteriorDensityPoints", true, INT_MIN);
        // Column numbers are translated through mySimData, so the simulation file must have been
        // read by now.
        readJointPosteriorList(parameters->getParameter("jointPosteriors"));
        jointPosteriorDensityPointsFromMarginals =
            parameters->getdoubleParameter("jointPosteriorDensityPointsFromMarginals", false) != 0.0;
        numJointSamples = parameters->getIntParameter("jointSamples", false, INT_MIN);
        readJointDensitySource(parameters);
    }
    if (parameters->parameterExists("numRetained")) {
        retainedDefined = true;
        numToRetain = parameters->getIntParameter("numRetained", true, INT_MIN);
        // Besides guarding the regression against tiny samples, this keeps the default peak width,
        // 1 / numToRetain, at 0.1 or less and free of a division by zero.
        if (numToRetain < 10) fail("The number of simulations to retain is set to a value <10!");
    }
    if (parameters->parameterExists("tolerance")) {
        // 'numRetained' and 'tolerance' may both be given. The two flags are kept apart so that
        // retainMore can name the settings the user actually has.
        thresholdDefined = true;
        threshold = static_cast<float>(parameters->getdoubleParameter("tolerance"));
    }
    // A width of 0 means that the program chooses. The range test below is a negated conjunction
    // so that nan fails it too; the lower bound keeps the cast to float from turning a tiny width
    // into 0, which would be mistaken for the default.
    double width = parameters->getdoubleParameter("diracPeakWidth", false);
    // The width is a variance of the prior's peaks, held in single precision.
    if (width != 0.0 && !(width >= FLT_MIN && width <= FLT_MAX))
        fail("The value '" + shownInMessage(parameters->getParameter("diracPeakWidth").c_str()) +
             "' of the parameter 'diracPeakWidth' is not a positive number within single precision!");
    diracPeakWidth = static_cast<float>(width);
    // With 'numRetained' at 500 the variance becomes 1 / 500 = 0.002, so more retained simulations
    // give narrower peaks. Without it the variance is 0.001, a standard deviation of about 0.03 on
    // the 0 to 1 scale.
    if (diracPeakWidth == 0.0f)
        diracPeakWidth = retainedDefined ? static_cast<float>(1.0 / numToRetain) : 0.001f;
    // The same setting, 'writeRetained', also sets writeSmoothedsimsUsed above, so the two outputs
    // are switched on and off together.
    writeRetainedSimulations = parameters->getdoubleParameter("writeRetained", false) != 0.0;
    readDistanceFiles(parameters);
    calcObsPValue = parameters->getIntParameter("obsPValue", false, 0);
    numSimsRetainedValidation = parameters->getIntegerParameter("retainedValidation", false, 0, LONG_MAX);
    numSimsRandomValidation = parameters->getIntegerParameter("randomValidation", false, 0, LONG_MAX);
    // Capped with a warning instead of refused, so a run that asks for 1000 validations of a table
    // of 800 simulations goes on with 800.
    if (numSimsRandomValidation > mySimData->numReadSims) {
        logfile->warning("'randomValidation' is larger than the number of simulations read: using " +
                         my_string(mySimData->numReadSims) + " simulations!");
        numSimsRandomValidation = mySimData->numReadSims;
    }
}

namespace {

// A column of the list 'jointPosteriors': a whole integer of 1 or more,
// blanks and tabs around it allowed; 0 for anything else ("2x", "2.9").
int jointPosteriorColumn(const my_string& text) {
    long long column;
    std::string_view view(text.c_str(), static_cast<size_t>(text.length()));
    // Since columns count from 1, 0 is free to mean failure. The upper bound makes the cast from
    // long long to int lossless, and an empty text is refused here as well.
    if (!readInteger(trimmed(view, TSeparators::blanksAndTabs), column) || column < 1 || column > INT_MAX) return 0;
    return static_cast<int>(column);
}

}  // namespace

// Semicolons separate groups, each of which becomes one joint posterior; commas separate the
// entries of a group, and an entry is a column or a range. For example \"2-4,6;3\" gives one
// storage with the parameters of columns 2, 3, 4 and 6, and a second one with that of column 3.
void TBaseEstimation::readJointPosteriorList(const my_string& list) {
    my_string groups = list;
    while (!groups.empty()) {
        my_string group = groups.extract_sub_str(';');
        // Extraction leaves the separator at the front of the remainder, so it has to be dropped
        // here, or the next group would begin with it.
        if (!groups.empty()) groups.remove(0, 1);
        // Only a run of separators at the end leaves an empty group.
        if (group.empty()) fail("The list 'jointPosteriors' holds an empty entry!");
        auto storage = std::make_unique<TJointPosteriorStorage>(logfile);
        do {
            my_string item = group.extract_sub_str(',');
            if (!group.empty()) group.remove(0, 1);
            int first, last;
            if (!item.contains('-')) {
                first = last = jointPosteriorColumn(item);
                if (first == 0) fail("Problem reading the joint posterior string!");
            } else {
                // The text is split at the first dash. An open range such as \"-3\" or \"3-\"
                // leaves an empty side, which jointPosteriorColumn turns into 0 and the test below
                // refuses. A range must also rise, so \"3-3\" and \"5-2\" are errors.
                int dash = item.find_first_of('-');
                first = jointPosteriorColumn(item.extract_before(dash));
                last = jointPosteriorColumn(item.extract_after(dash));
                if (!(first > 0 && first < last)) fail("Problem reading the joint posterior string!");
            }
            for (int col = first; col <= last; ++col) {
                // The list names columns of the simulation file, whereas the rest of the class
                // numbers the parameters in use from 1. A result of 0 marks a column that was not
                // chosen in 'params', and a range fails on the first such column inside it.
                int param = mySimData->getParamNumFromColNum(col);
                if (param == 0)
                    fail("Column " + my_string(col) +
                         " is requested for a joint posterior estimate, but is not a used parameter!");
                storage->addParam(param);
            }
        } while (!group.empty());
        jointPosteriorStorage.push_back(std::move(storage));
    }
    // The checks wait until the whole list has been parsed, so a malformed entry is reported
    // before any complaint from a storage.
    for (auto& storage : jointPosteriorStorage) storage->check();
}

// Distances come from separate statistics when both files are named. With one of them missing a
// warning is given and distFromDifferentStats is not set here; with neither, nothing happens. The
// simulation table must already be loaded, because its size is the yardstick.
void TBaseEstimation::readDistanceFiles(TParameters* parameters) {
    my_string distSimFile = parameters->getParameter("distSimFile", false);
    my_string distObsFile = parameters->getParameter("distObsFile", false);
    if (!distSimFile.empty() && !distObsFile.empty()) {
        distFromDifferentStats = true;
        logfile->write("- different files to calculate distances:");
        myObsDataForDist = std::make_unique<TObsData>(distObsFile, logfile);
        // The number of simulations read for the estimation is passed where the main table takes
        // 'maxReadSims', so both tables are read under matching limits. Their counts are still
        // compared below, because a shorter file would leave simulations without a distance.
        mySimDataForDistForDist =
            std::make_unique<TSimData>(distSimFile, "1", mySimData->numReadSims, myObsDataForDist.get(), logfile);
        if (myObsDataForDist->numObsDataSets != myObsData->numObsDataSets)
            fail("The number of observed data sets differs between the file used for estimation and the one used to "
                 "calculate distances!");
        // Every simulation needs its distance.
        if (mySimDataForDistForDist->numReadSims != mySimData->numReadSims)
            fail("The file used to calculate distances '" + distSimFile + "' holds " +
                 my_string(mySimDataForDistForDist->numReadSims) + " simulations, but " +
                 my_string(mySimData->numReadSims) + " were read from the simulation file '" + mySimData->simFileName +
                 "'!");
    } else if (!distSimFile.empty()) {
        logfile->warning("'distObsFile' is not given: unable to use different files to compute distances!");
    } else if (!distObsFile.empty()) {
        logfile->warning("'distSimFile' is not given: unable to use different files to compute distances!");
    }
}

// Parameters are standardized in each run, since the grid and the peaks assume the 0 to 1 scale;
// statistics just on request. The observed values take the means and standard deviations held by
// mySimData, after its own statistics are done, so that both sides end on one scale.
void TBaseEstimation::standardize() {
    logfile->flush("- Standardizing parameters ...");
    mySimData->standardizeParameters();
    logfile->write(" done!");
    if (standardizeStats) {
        logfile->flush("- Standardizing statistics ...");
        mySimData->standardizeStatistics();
        myObsData->standardizeObservedValues(mySimData->statMeans.data(), mySimData->statSDs.data());
        logfile->write(" done!");
    }
}

void TBaseEstimation::performEstimations() { logfile->warning("No estimation procedure defined for the base class!"); }

// Spreads the grid evenly from 0 to 1 on the scale of the standardized parameters. With 101 points
// the step is 0.01 and theta(51) is 0.5. getScaledArea relies on the same step, so the two must be
// set together.
void TBaseEstimation::preparePosteriorDensityPoints() {
    theta.ReSize(posteriorDensityPoints);
    step = static_cast<float>(1.0 / (posteriorDensityPoints - 1));
    for (int k = 1; k <= posteriorDensityPoints; ++k) theta(k) = static_cast<float>(k - 1) * step;
}

// Each retained simulation stands for a narrow normal peak with this diagonal covariance, the same
// variance for each parameter. The inverse is diagonal too: a width of 0.001 gives 1000.
// readSettings refuses or replaces a width of 0, which would make the matrix singular.
void TBaseEstimation::prepareDiracPeaks(bool verbose) {
    if (verbose) logfile->flush("   - approximation of the prior with Dirac peaks ...");
    int q = numParams();
    SigmaTheta.ReSize(q, q);
    SigmaTheta = 0.0;
    for (int p = 1; p <= q; ++p) SigmaTheta(p, p) = diracPeakWidth;
    SigmaThetaInv = SigmaTheta.i();
    if (verbose) logfile->write(" done!");
}

void TBaseEstimation::preparePrior(bool verbose) {
    if (verbose) logfile->flush("   - using smoothed empirical distribution of parameters as truncated prior ...");
    priorMatrix = mySimData->paramMatrix;
    if (verbose) logfile->write(" done!");
}

// Returns the parameters of retained simulation j, counted from 1. The first column of priorMatrix
// holds no parameter, so parameter p sits in column p + 1.
ColumnVector TBaseEstimation::retainedTheta(int j) const {
    int q = numParams();
    ColumnVector t(q);
    for (int p = 1; p <= q; ++p) t(p) = priorMatrix(j, p + 1);
    return t;
}

// The precision of a posterior peak is the sum of what the statistics say, CHat' SigmaSInv CHat,
// and the precision of the prior peak; T is its inverse. It does not depend on the simulation, so
// one matrix serves all peaks. A failed inversion is caught by calculatePosterior.
Matrix TBaseEstimation::calculate_T_j() {
    return invertedOrFault(CHat.t() * SigmaSInv * CHat + SigmaThetaInv, TMatrixFault::peakCovariance);
}

// Adds the prior pull of one simulation to the pull of the observed data. v_jDataTerm is the same
// for all simulations and is computed once by calculatePosterior, which has to set it before this
// is called.
ColumnVector TBaseEstimation::calculate_v_j(ColumnVector theta_j) {
    ColumnVector v = SigmaThetaInv * theta_j;
    return v + v_jDataTerm;
}

// Builds the posterior as a weighted sum of normal peaks, one for each retained simulation, with
// mean T v_j and common covariance T. Each parameter's marginal is then summed on the grid with
// the variance T(p, p). It needs theta, SigmaThetaInv, priorMatrix, CHat, c_zero, SigmaSInv and
// obsValues. The columns stay unnormalised; marginalAreas holds the divisors.
void TBaseEstimation::calculatePosterior(bool verbose) {
    int q = numParams();
    int n = static_cast<int>(numUsedSims());
    int P = posteriorDensityPoints;
    posteriorMatrix.ReSize(P, q);
    posteriorMatrix = 0.0;
    marginalAreas.ReSize(q);
    v_jDataTerm = CHat.t() * SigmaSInv * (obsValues - c_zero);
    try {
        T_j = calculate_T_j();
    } catch (const TMatrixFault& f) {
        failMatrix(f);
    }
    if (verbose) logfile->flush("   - prepare posterior density calculation ...");
    exponents.assign(n, 0.0);
    exponentsInitialized = true;
    meanExponent = 0.0;
    // One row of q means for each simulation, stored end to end: parameter p of simulation j is at
    // (j - 1) * q + p - 1. The cast comes before the product so that a large table does not
    // overflow int.
    kernelMeans.assign(static_cast<size_t>(n) * q, 0.0);
    // NEWMAT keeps a full matrix row by row, so element (a, b), counted from 0, is at a * q + b.
    // The pointers hold as long as neither matrix is resized inside the loop.
    const double* T = T_j.Store();
    const double* L = SigmaThetaInv.Store();
    for (int j = 1; j <= n; ++j) {
        ColumnVector theta_j = retainedTheta(j);
        ColumnVector v_j = calculate_v_j(theta_j);
        const double* t = theta_j.Store();
        const double* v = v_j.Store();
        double* mu = &kernelMeans[static_cast<size_t>(j - 1) * q];
        double priorForm = 0.0, kernelForm = 0.0;
        for (int a = 0; a < q; ++a) {
            double lt = 0.0, tv = 0.0;
            for (int b = 0; b < q; ++b) {
                lt += L[a * q + b] * t[b];
                tv += T[a * q + b] * v[b];
            }
            priorForm += t[a] * lt;
            kernelForm += v[a] * tv;
            mu[a] = tv;
        }
        // Say q is 1, SigmaThetaInv and CHat' SigmaSInv CHat are both 1000, and the data term is
        // 600, so T is 0.0005. A simulation at 0.5 has v = 1100, mean 0.55 and exponent -0.5 *
        // (250 - 605) = 177.5; one at 0.6 has v = 1200, mean 0.6 and exponent -0.5 * (360 - 720) =
        // 180. The peak nearer to the data gets the larger weight.
        double e = -0.5 * (priorForm - kernelForm);
        exponents[j - 1] = e;
        meanExponent += e;
    }
    meanExponent /= n;
    // The exponents are stored as differences from their mean, so the full value is exponents[j] +
    // meanExponent. Code that uses them on an absolute scale has to add it back.
    for (int j = 0; j < n; ++j) exponents[j] -= meanExponent;
    // The weights are taken relative to the largest: every density built on
    // them is normalised by its area, and weights far above the mean would
    // leave the range of the single-precision characteristics and joint
    // densities, or even of the doubles.
    double largest = n > 0 ? *std::max_element(exponents.begin(), exponents.end()) : 0.0;
    // With finite exponents the largest weight is 1 and the others lie between 0 and 1. For
    // exponents of 177.5 and 180 the mean is 178.75, the centred values are -1.25 and 1.25, and
    // the weights exp(-2.5) = 0.08 and 1.
    kernelWeights.resize(n);
    for (int j = 0; j < n; ++j) kernelWeights[j] = std::exp(exponents[j] - largest);
    if (verbose) {
        logfile->write(" done!");
        logfile->flush(texts().posteriorDensities + my_string(q) + " parameters ...");
    }
    std::vector<double> column(P);
    // Parameters whose column had to be recomputed, and those that could not
    // be calculated, with the reason.
    std::vector<std::pair<int, bool>> narrow;
    // Problems are gathered during the loop and reported after the closing \" done!\", so that
    // warnings do not break into the progress message.
    std::vector<std::pair<int, const char*>> failed;
    failedPosteriors.assign(static_cast<std::size_t>(q), false);
    for (int p = 1; p <= q; ++p) {
        // Rounded to single precision on purpose of the test below: a variance such as 1e-50 is
        // positive as a double but becomes 0 here, and is then reported as too narrow instead of
        // as not positive.
        double tau = static_cast<float>(T_j(p, p));
        const char* failure = nullptr;
        std::fill(column.begin(), column.end(), 0.0);
        if (!(tau > 0.0) || !std::isfinite(tau)) {
            failure = "the variance of its peaks under the regression is not a positive number";
            if (T_j(p, p) > 0.0 && std::isfinite(T_j(p, p))) failure = narrowerThanFloats;
        } else {
            for (int j = 0; j < n; ++j) {
                double mu = kernelMeans[static_cast<size_t>(j) * q + p - 1];
                double c = kernelWeights[j];
                for (int k = 0; k < P; ++k) {
                    // The factor 1 / sqrt(2 pi tau) is left out. All peaks of a parameter share
                    // tau, so it would scale the whole column, and the division by the column's
                    // area removes any such scale.
                    double d = theta(k + 1) - mu;
                    column[k] += c * std::exp(-d * d / (2.0 * tau));
                }
            }
            // This test has to precede underflows, which ignores values that are not finite and
            // could take a column of nan for one that is merely too narrow.
            if (!std::all_of(column.begin(), column.end(), [](double v) { return std::isfinite(v); })) {
                failure = "it is not a finite number";
            } else if (underflows(column)) {
                std::vector<double> means(static_cast<std::size_t>(n));
                for (int j = 0; j < n; ++j) means[j] = kernelMeans[static_cast<size_t>(j) * q + p - 1];
                // A rescued column is scaled to its own largest point, which does no harm because
                // densities are divided by their area. One that cannot be rescued becomes a
                // failure, so just resolved entries enter narrow here.
                if (recompute_in_logarithms(column, theta, means, kernelWeights, tau))
                    narrow.push_back({p, true});
                else
                    failure = "it is zero everywhere";
            }
        }
        if (failure) {
            // A failed column is filled with nan so that its area, and whatever is computed from
            // it, is nan as well instead of a number that looks valid. The flag lets
            // posteriorFailed tell later steps without inspecting the values.
            std::fill(column.begin(), column.end(), std::numeric_limits<double>::quiet_NaN());
            failedPosteriors[static_cast<std::size_t>(p - 1)] = true;
            failed.push_back({p, failure});
        }
        for (int k = 0; k < P; ++k) posteriorMatrix(k + 1, p) = column[k];
        // getScaledArea works on the 0 to 1 scale, and the factor turns its result into units of
        // the parameter. An area of 0.8 for a parameter running from 2 to 12 is stored as 8.
        marginalAreas(p) = (mySimData->paramMaxima[p - 1] - mySimData->paramMinima[p - 1]) *
                           getScaledArea(posteriorMatrix.Column(p));
    }
    if (verbose) logfile->write(" done!");
    warnOnNarrowDensities(narrow, "posterior");
    for (const auto& [p, failure] : failed) {
        // Only a variance below single precision is no fault of the table.
        my_string why = failure == narrowerThanFloats ? my_string() : "; " + degeneracyCause();
        fault("The posterior density of '" + mySimData->paramNames[static_cast<std::size_t>(p - 1)] + "' of",
              my_string("could not be calculated: ") + failure + why + "! Its values are written as nan");
    }
}

// p counts from 1. Before calculatePosterior has run the vector is empty, and the answer is false
// instead of a read past its end.
bool TBaseEstimation::posteriorFailed(int p) const {
    return static_cast<std::size_t>(p) <= failedPosteriors.size() && failedPosteriors[static_cast<std::size_t>(p - 1)];
}

// Each pair holds a parameter number and whether the logarithmic recomputation succeeded, which
// picks between a hint about the grid and a statement of failure.
void TBaseEstimation::warnOnNarrowDensities(const std::vector<std::pair<int, bool>>& narrow, const char* what) const {
    for (const auto& [p, resolved] : narrow) {
        my_string subject =
            my_string("The ") + what + " density of '" + mySimData->paramNames[static_cast<std::size_t>(p - 1)] + "'";
        my_string predicate = resolved ? "is narrower than the step of the grid: it is given at the nearest points "
                                         "(more 'posteriorDensityPoints' resolve it)"
                                       : "could not be calculated: it is zero everywhere!";
        // A validation run says it once for its file; a data set of its own
        // has its section of the log.
        if (validationFaults)
            validationFaults->add(validationRow, "", subject + " of", predicate);
        else
            logfile->warning(subject + " " + predicate);
    }
}

// Maps grid point k, counted from 1, back to the parameter's own units. With a minimum of 2, a
// maximum of 12 and theta(k) = 0.25 the result is 2 + 10 * 0.25 = 4.5.
float TBaseEstimation::thetaParameterScale(int param, int k) const {
    float mn = mySimData->paramMinima[param - 1], mx = mySimData->paramMaxima[param - 1];
    return mn + (mx - mn) * static_cast<float>(theta(k));
}

// Does the same mapping for any position on the 0 to 1 scale, which need not be a grid point. A
// position outside that range is extrapolated, not clamped.
float TBaseEstimation::theatParameterScale(int param, float pos) const {
    float mn = mySimData->paramMinima[param - 1], mx = mySimData->paramMaxima[param - 1];
    return mn + (mx - mn) * pos;
}

// Trapezoid rule over neighbouring grid points. Densities 0, 2, 0 with a step of 0.5 give 0.5 +
// 0.5 = 1. Fewer than two rows give 0, and a single nan makes the whole area nan.
double TBaseEstimation::getScaledArea(const ColumnVector& densities) const {
    double area = 0.0;
    double s = step;
    for (int i = 1; i < densities.Nrows(); ++i) area += (densities(i) + densities(i + 1)) * s / 2.0;
    return area;
}

// Hands out the raw column; divide it by marginalAreas(param) to get a density in the parameter's
// units.
ColumnVector TBaseEstimation::posteriorColumn(int param) const { return posteriorMatrix.Column(param); }

// Smooths the retained parameters into the prior that the posterior is compared with: a sum of
// normal peaks of variance diracPeakWidth, all with weight 1 because no data enter. It reads theta
// and priorMatrix, so both must be prepared first.
void TBaseEstimation::calculateSmoothedRetainedMatrix() {
    int q = numParams();
    int n = static_cast<int>(numUsedSims());
    int P = posteriorDensityPoints;
    retainedMatrix.ReSize(P, q);
    retainedMatrix = 0.0;
    std::vector<double> column(P);
    std::vector<std::pair<int, bool>> narrow;
    for (int p = 1; p <= q; ++p) {
        std::fill(column.begin(), column.end(), 0.0);
        for (int j = 1; j <= n; ++j) {
            double t = priorMatrix(j, p + 1);
            for (int k = 0; k < P; ++k) {
                double d = theta(k + 1) - t;
                column[k] += std::exp(-d * d / (2.0 * diracPeakWidth));
            }
        }
        if (underflows(column)) {
            std::vector<double> means(static_cast<std::size_t>(n));
            for (int j = 1; j <= n; ++j) means[j - 1] = priorMatrix(j, p + 1);
            // Unlike in calculatePosterior, an unresolved column is not replaced by nan; the false
            // in its pair leads to the warning and the column is stored as it stands.
            narrow.push_back({p, recompute_in_logarithms(column, theta, means, std::vector<double>(n, 1.0),
                                                         diracPeakWidth)});
        }
        for (int k = 0; k < P; ++k) retainedMatrix(k + 1, p) = column[k];
    }
    warnOnNarrowDensities(narrow, "truncated prior");
}

// Gives the share of the posterior that lies under the smoothed prior: 1 when the two agree, 0
// when they do not overlap. Normalised values of 1, 3, 0 for the prior and 0, 3, 1 for the
// posterior give (0 + 3 + 0) / 4 = 0.75. The step of the grid cancels in the ratio, so plain sums
// are enough.
float TBaseEstimation::getCommonSurfaceRetainedPosterior(int param) const {
    if (posteriorFailed(param)) return std::numeric_limits<float>::quiet_NaN();
    double range = mySimData->paramMaxima[param - 1] - mySimData->paramMinima[param - 1];
    double priorArea = range * getScaledArea(retainedMatrix.Column(param));
    double common = 0.0, total = 0.0;
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        double a = retainedMatrix(k, param) / priorArea;
        double b = posteriorMatrix(k, param) / marginalAreas(param);
        common += std::min(a, b);
        total += b;
    }
    return static_cast<float>(common / total);
}

// The spread of the statistics under the model is the residual covariance plus the width of the
// prior peaks carried through the regression. With one statistic, SigmaS = 0.5, CHat = 2 and
// SigmaTheta = 0.001 give D = 0.5 + 2 * 0.001 * 2 = 0.504. Both outputs are overwritten, and a
// failed inversion ends in an exception.
void TBaseEstimation::modelCovariance(Matrix& D, Matrix& D_inv) const {
    D = SigmaS + CHat * SigmaTheta * CHat.t();
    try {
        D_inv = invertedOrFault(D, TMatrixFault::modelCovariance);
    } catch (const TMatrixFault& f) {
        failMatrix(f);
    }
}

double TBaseEstimation::calculateMarginalDensity(const Matrix& D, const Matrix& D_inv, const ColumnVector& stats) {
    return observedMarginalDensity(estimated, D, D_inv, stats);
}

// Builds a new kernel for each call, which suits a single set of statistics. For many evaluations
// with the same D, build it once, as calculateMarginalDensitiesOfRetained does. The statistics
// must be on the scale the regression was fitted on.
double TBaseEstimation::observedMarginalDensity(const my_string& what, const Matrix& D, const Matrix& D_inv,
                                                const ColumnVector& stats) {
    TMarginalDensityKernel kernel(D, D_inv, c_zero, CHat, mySimData->paramMatrix, mySimData->numReadSims);
    return checkedDensity(kernel, what, kernel.evaluate(stats));
}

double TBaseEstimation::checkedDensity(const TMarginalDensityKernel& kernel, const my_string& what, double f) const {
    // A Bayes factor taken from such a density is meaningless. A zero
    // determinant always leaves the density infinite or no number: one
    // warning says both.
    const my_string lead =
        kernel.determinantIsZero() ? "Problems calculating the marginal density: determinant is zero! " : "";
    const my_string why = "; " + degeneracyCause() + "!";
    if (const char* fault = kernel.faultOf(f)) {
        // The local pointer named fault hides the method, so this-> is required here.
        this->fault(what, lead, "The marginal density of", my_string("is not a finite number: ") + fault + why);
        // Infinity is returned as it is, but nan is replaced by the standard quiet nan, so that a
        // sign bit left by the arithmetic does not change how it is printed.
        return std::isnan(f) ? std::numeric_limits<double>::quiet_NaN() : f;
    }
    // The density is finite here, so it is returned unchanged and the warning is the sole sign of
    // the trouble.
    if (!kernel.positiveDefinite())
        this->fault(what, lead, "The marginal density of",
                    my_string("cannot be trusted: ") + TMarginalDensityKernel::notPositiveDefinite + why);
    return f;
}

void TBaseEstimation::fault(const my_string& what, const my_string& lead, const my_string& subject,
                            const my_string& predicate) const {
    // The collector gets the row and the sentence without what, so that equal problems of many
    // rows can share one text. The log gets the full sentence, which is why subjects end in \"of\"
    // or \"to\" and predicates start with a verb.
    if (validationFaults)
        validationFaults->add(validationRow, lead, subject, predicate);
    else
        logfile->warning(lead + subject + " " + what + " " + predicate);
}

// A negative count stands for the simulations in use now; a caller that is still choosing how many
// to retain can pass its own number.
bool TBaseEstimation::tooFewRetainedForStatistics(long retained) const {
    return tooFewForStatistics(retained < 0 ? numUsedSims() : retained, numParams(), mySimData->numStats);
}

// Picks the explanation that fits the sample size: too few simulations are blamed first, since
// they spoil the covariance whatever the statistics are. The text is a clause without a full stop,
// to be joined to a longer message.
my_string TBaseEstimation::degeneracyCause(long retained) const {
    if (!tooFewRetainedForStatistics(retained))
        return "statistics constant or collinear among the retained simulations make it so";
    return tooFewForStatisticsCause(retained < 0 ? numUsedSims() : retained, numParams(), mySimData->numStats);
}

my_string TBaseEstimation::estimatedNow() const {
    if (validationFaults)
        return "the validation simulation numbered " + my_string(validationRow) + " in '" + validationFile + "'";
    return estimated;
}

// Fits the parameters and statistics now held by mySimData, so the retained simulations must be
// selected and scaled beforehand. It fills C, c_zero, CHat, RHat and SigmaS; SigmaSInv, which
// calculatePosterior needs, is not among them.
void TBaseEstimation::fitRetainedRegression() {
    try {
        fitLinearRegression(mySimData->paramMatrix, mySimData->statMatrix, C, c_zero, CHat, RHat, SigmaS);
    } catch (const TMatrixFault& f) {
        failMatrix(f);
    }
}

my_string TBaseEstimation::matrixFailure(const TMatrixFault& fault) const {
    return matrixFailure(fault, mySimData->paramMatrix, mySimData->statMatrix);
}

// Composes the message in three parts: which matrix failed, how it failed, and which parameters or
// statistics cause it, with a remedy. X has one row for each simulation, S one column.
my_string TBaseEstimation::matrixFailure(const TMatrixFault& fault, const Matrix& X, const Matrix& S) const {
    const my_string what = estimatedNow();
    my_string text;
    switch (fault.matrix) {
        case TMatrixFault::parametersOfRetained:
            text = "The regression of " + what + " failed: the matrix X'X of the parameters of its retained simulations";
            break;
        case TMatrixFault::residualCovariance:
            text = "The regression of " + what + " failed: the covariance SigmaS of the residuals of its statistics";
            break;
        case TMatrixFault::modelCovariance:
            text = "The marginal density of " + what + " failed: the covariance D of the statistics under the model";
            break;
        case TMatrixFault::peakCovariance:
            text = "The posterior of " + what + " failed: the covariance T of its peaks under the regression";
            break;
    }
    text += fault.notPositiveDefinite ? " is not positive definite" : " is singular";
    // The matrix X'X involves the parameters alone, so the search for its cause is limited to X.
    // The other matrices also depend on the statistics and need S.
    TDependence dependence = fault.matrix == TMatrixFault::parametersOfRetained
                                 ? dependenceOfParameters(X, mySimData->paramNames)
                                 : dependenceOfStatistics(X, S, mySimData->paramNames, myObsData->obsNameVector);
    return text + ", since " + dependence.cause + "; " + remedyOf(dependence) + "!";
}

// Does not return. The catch blocks that call it rely on this, as the code after them uses the
// inverse that could not be made.
void TBaseEstimation::failMatrix(const TMatrixFault& fault) const {
    throw TException(matrixFailure(fault), _FATAL_ERROR);
}

my_string TBaseEstimation::retainMore() const {
    if (retainedDefined && thresholdDefined) return "retain more simulations ('numRetained', 'tolerance')";
    if (retainedDefined) return "retain more simulations ('numRetained')";
    if (thresholdDefined) return "retain more simulations ('tolerance')";
    return "add simulations to '" + mySimData->simFileName + "'";
}

my_string TBaseEstimation::remedyOf(const TDependence& dependence) const {
    // The local text takes the name of the method, hence this-> in the call.
    const my_string retainMore = this->retainMore();
    const bool one = dependence.names.size() == 1;
    const my_string fromObserved = " from the observed-data file '" + myObsData->obsFileName + "'";
    switch (dependence.kind) {
        case TDependence::tooFewForParameters: return retainMore;
        case TDependence::constantParameters:
            // Nothing would be left to estimate without them all.
            if (dependence.names.size() == static_cast<size_t>(numParams())) return retainMore;
            return retainMore + " or leave " + (one ? "it" : "them") + " out of 'params'";
        case TDependence::dependentParameters: return "leave one of them out of 'params'";
        case TDependence::tooFewForStatistics: return retainMore + " or use fewer statistics";
        case TDependence::constantStatistics:
            return "remove " + my_string(one ? "it" : "them") + fromObserved + " or " + retainMore;
        case TDependence::statisticOfParameters: return "remove it" + fromObserved;
        case TDependence::dependentStatistics: return "remove one of them" + fromObserved;
        case TDependence::none: break;
    }
    // No particular dependence was found, so the advice turns to scaling. Standardizing is
    // suggested just when it is not already switched on.
    if (standardizeStats) return retainMore + " or remove statistics that measure nearly the same";
    return "standardize the statistics ('standardizeStats') or " + retainMore;
}

// Warns and lets the run go on, in contrast to failMatrix: the regression may still give numbers,
// though from too few simulations for the statistics.
void TBaseEstimation::checkResidualDegreesOfFreedom(long retained) const {
    if (tooFewRetainedForStatistics(retained))
        fault("The regression of", "cannot be trusted: " + degeneracyCause(retained) + "!");
}

// Finds statistics that are linear functions of others once the rounding of the file's values is
// allowed for; a plain inversion can succeed on such data because rounding noise hides the
// dependence. X has a leading column that is no parameter, S holds one simulation in each column,
// and the result is a warning.
void TBaseEstimation::checkPrecisionOfStatistics(const Matrix& X, const Matrix& S) const {
    const int q = X.Ncols() - 1, m = S.Nrows(), n = S.Ncols();
    // Too few retained simulations make the covariance singular whatever
    // the values, which is said apart.
    if (tooFewForStatistics(n, q, m)) return;
    const TSimData& table = *mySimData;
    Matrix paramUnits(n, q), statUnits(m, n);
    for (int p = 0; p < q; ++p) {
        // Significant digits apply to the values as written in the file, so each entry is first
        // taken back to its own units and the rounding unit is then divided by the range. A unit
        // of 0.001 for a parameter with a range of 10 becomes 0.0001 on the scale of X.
        const double lo = table.paramMinima[p], range = table.paramMaxima[p] - table.paramMinima[p];
        for (int j = 1; j <= n; ++j)
            paramUnits(j, p + 1) = TSimData::roundingUnit(lo + range * X(j, p + 2), table.parameterDigits()) / range;
    }
    const bool standardized = table.statisticsStandardized();
    for (int i = 0; i < m; ++i) {
        // Without standardization a mean of 0 and a deviation of 1 leave the values and their
        // rounding units unchanged, so one formula serves both cases.
        const double mean = standardized ? table.statMeans[i] : 0.0, sd = standardized ? table.statSDs[i] : 1.0;
        for (int j = 1; j <= n; ++j)
            statUnits(i + 1, j) = TSimData::roundingUnit(mean + sd * S(i + 1, j), table.statisticDigits()) / sd;
    }
    const std::vector<TRoundedDependence> found =
        dependenceWithinRounding(X, S, paramUnits, statUnits, table.paramNames, myObsData->obsNameVector);
    if (found.empty()) return;
    // Joins quoted names as in a sentence: three names give 'a', 'b' and 'c', two give 'a' and
    // 'b'.
    auto quotedList = [](const std::vector<my_string>& names) {
        my_string text;
        for (size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + my_string("'") + names[i] + "'";
        return text;
    };
    my_string cause;
    for (size_t k = 0; k < found.size(); ++k) {
        const TRoundedDependence& d = found[k];
        cause += my_string(k == 0 ? "" : k + 1 == found.size() ? " and " : ", ") + "the statistic '" + d.statistic + "'";
        // A dependence that names neither statistics nor parameters means that the statistic does
        // not vary beyond its rounding.
        if (d.statistics.empty() && d.parameters.empty()) {
            cause += " is constant";
            continue;
        }
        cause += " is a linear function of ";
        if (!d.statistics.empty()) cause += quotedList(d.statistics);
        if (!d.statistics.empty() && !d.parameters.empty()) cause += " and of ";
        if (!d.parameters.empty())
            cause += my_string(d.parameters.size() == 1 ? "the parameter " : "the parameters ") + quotedList(d.parameters);
    }
    fault("The posterior and the marginal density of",
          "cannot be trusted: the covariance of the statistics is singular within the precision of the simulation "
          "file '" + table.simFileName + "' (" + my_string(table.statisticDigits()) +
              " significant digits), since " + cause + " up to the rounding of the values among the " +
              my_string(static_cast<long>(n)) + " retained simulations; remove " + (found.size() == 1 ? "it" : "them") +
              " from the observed-data file '" + myObsData->obsFileName + "'!");
}

void TBaseEstimation::checkRetainedDistances(const float* distances) const {
    if (!mySimData->retainedDistancesFinite(distances)) warnOfInfiniteDistances();
}

void TBaseEstimation::warnOfInfiniteDistances() const {
    fault("The distances of the retained simulations to",
          "exceed the range of single precision: infinite distances do not rank the simulations, and those "
          "retained among them are the first in the table; rescale the statistics!");
}

// Returns the share of the retained simulations' densities that do not exceed f. Densities 0.125,
// 0.25, 0.5 and 1 with f = 0.5 give 3 / 4 = 0.75, as ties count.
// calculateMarginalDensitiesOfRetained must have run with at least one density requested. A
// retained density of nan fails the comparison but still counts in the divisor.
float TBaseEstimation::pValueOf(double f) const {
    if (!std::isfinite(f)) return std::numeric_limits<float>::quiet_NaN();
    int count = 0;
    for (int j = 0; j < calcObsPValue; ++j)
        if (f >= static_cast<double>(fmFromRetained[j])) ++count;
    return static_cast<float>(count) / static_cast<float>(calcObsPValue);
}

void TBaseEstimation::calculateMarginalDensitiesOfRetained(const Matrix& D, const Matrix& D_inv) {
    long n = numUsedSims();
    // The cap is written back to the member, because pValueOf loops over it and divides by it.
    // Asking for 1000 with 500 simulations in use leaves 500 for later calls too.
    if (calcObsPValue > n) calcObsPValue = static_cast<int>(n);
    logfile->flush("   - calculating the marginal density for " + my_string(calcObsPValue) +
                   " used sims to get the p-value of the observed data ...");
    // The vector gets an entry for each simulation in use, but the loop fills the first
    // calcObsPValue of them; the rest stay 0 and are not read by pValueOf.
    fmFromRetained.assign(n, 0.0f);
    // A zero determinant is said with the observed data set's density.
    TMarginalDensityKernel kernel(D, D_inv, c_zero, CHat, mySimData->paramMatrix, mySimData->numReadSims);
    const Matrix& S = mySimData->statMatrix;
    for (int i = 1; i <= calcObsPValue; ++i) fmFromRetained[i - 1] = static_cast<float>(kernel.evaluate(S.Column(i)));
    logfile->write(" done!");
}

// No separator is added between the parts, so prefix and tag must bring their own: \"run_\",
// \"density\" and \"_1\" give \"run_density_1.txt\".
my_string TBaseEstimation::fileName(const char* what, const my_string& tag) const {
    return outputPrefix + what + tag + ".txt";
}

}  // namespace kestrune
