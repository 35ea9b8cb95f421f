#ifndef KESTRUNE_BASE_ESTIMATION_H
#define KESTRUNE_BASE_ESTIMATION_H

#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "estimation/joint_posterior_storage.h"
#include "estimation/marginal_density_kernel.h"
#include "estimation/matrix_faults.h"
#include "estimation/obs_data.h"
#include "estimation/row_faults.h"
#include "estimation/sim_data.h"
#include "newmat.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/parameters.h"
#include "sampling/random_generator.h"

namespace kestrune {

// Common base of the estimations: every estimation setting, the observed
// data, the simulations table and the joint-posterior groups, and the
// regression and posterior state of the data set being estimated.
class TBaseEstimation {
public:
    TBaseEstimation(TParameters* parameters, TRandomGenerator* generator, TLog* log);
    virtual ~TBaseEstimation();
    TBaseEstimation(const TBaseEstimation&) = delete;
    TBaseEstimation& operator=(const TBaseEstimation&) = delete;

    virtual void standardize();
    virtual void performEstimations();
    virtual NEWMAT::Matrix calculate_T_j();
    virtual NEWMAT::ColumnVector calculate_v_j(NEWMAT::ColumnVector theta_j);

    // Regression and posterior densities of one data set.
    void preparePosteriorDensityPoints();
    void prepareDiracPeaks(bool verbose);
    void preparePrior(bool verbose);
    void performLinearRegression(bool verbose);
    void calculatePosterior(bool verbose);
    // The marginal posterior of parameter p (from 1) could not be
    // calculated for the data set: every value worked out from it is not a
    // number.
    bool posteriorFailed(int p) const;
    // The number of retained simulations the posterior rests on in effect:
    // 1 / sum w^2 over the normalised weights w of the peaks.
    double effectiveNumberOfPeaks() const;
    // Logs it, with a warning naming the data set (`what`) for each of the
    // known weak spots of a posterior: too few retained simulations, a
    // posterior of a few narrow peaks, one wider than the simulations it
    // rests on, and mass beyond the range of a parameter that moves the
    // posterior of another.
    void reportPosteriorTrust(const my_string& what) const;
    float thetaParameterScale(int param, int k) const;
    float theatParameterScale(int param, float pos) const;
    double getScaledArea(const NEWMAT::ColumnVector& densities) const;
    void calculateSmoothedRetainedMatrix();
    // A warning per parameter whose density had to be recomputed because it
    // is narrower than the grid (or could not be, when the flag is false).
    void warnOnNarrowDensities(const std::vector<std::pair<int, bool>>& narrow, const char* what) const;
    float getCommonSurfaceRetainedPosterior(int param) const;

    // Marginal density of the statistics under the fitted model, checked as
    // the density of the data set being estimated.
    double calculateMarginalDensity(const NEWMAT::Matrix& D, const NEWMAT::Matrix& D_inv,
                                    const NEWMAT::ColumnVector& stats);
    void calculateMarginalDensitiesOfRetained(const NEWMAT::Matrix& D, const NEWMAT::Matrix& D_inv);
    // The marginal density of observed statistics, with a warning naming the
    // data set (`what`) and the cause when it is not a finite number (then
    // written as nan or inf, never -nan).
    double observedMarginalDensity(const my_string& what, const NEWMAT::Matrix& D, const NEWMAT::Matrix& D_inv,
                                   const NEWMAT::ColumnVector& stats);
    // Share of the retained simulations' densities at or below f; not a
    // number when f is not finite.
    float pValueOf(double f) const;

    // Joint posteriors.
    void calculateJointPosterior();
    float getJointPosteriorDensity(const NEWMAT::Matrix& T_G_inv, const NEWMAT::ColumnVector& y,
                                   const TJointPosteriorStorage& storage) const;
    void generateSamplesFromJointPosteriors(const my_string& tag);
    NEWMAT::ColumnVector getSampleMCMCStart(TJointPosteriorStorage* storage);
    void runJointSampleMCMC(std::ofstream* out, TJointPosteriorStorage* storage);

    // Posterior characteristics and files.
    void writePosteriorFiles(const my_string& tag);
    void writePosteriorCharacteristics(const my_string& tag);
    void writeSmoothedSimsUsed(const my_string& tag);
    void writeJointPosteriorFiles(const my_string& tag);
    float getPositionofMode(int param) const;
    float getPosteriorMean(int param) const;
    float getPosteriorquantile(int param, float q) const;
    // Bounds within the parameter's range.
    void getPosteriorHDIScaled(int param, float level, float* lower, float* upper) const;
    void getPosteriorHDI(int param, float level, float* lower, float* upper) const;
    void writeQuantile(float level, std::ofstream* out) const;
    void writeHDI(float level, std::ofstream* out) const;

protected:
    TRandomGenerator* randomGenerator;
    TLog* logfile;
    std::unique_ptr<TObsData> myObsData;
    std::unique_ptr<TSimData> mySimData;
    int numToRetain = 0;
    float threshold = 0.0f;
    bool retainedDefined = false;
    bool thresholdDefined = false;
    bool writeRetainedSimulations = false;
    std::ofstream mdFile;
    std::ofstream propCommonSurfacePriorPosterior;
    bool distFromDifferentStats = false;
    int calcObsPValue = 0;
    std::unique_ptr<TObsData> myObsDataForDist;
    std::unique_ptr<TSimData> mySimDataForDistForDist;
    NEWMAT::ColumnVector marginalAreas;
    bool doJointPosterior = false;
    bool jointPosteriorDensityPointsFromMarginals = false;
    std::vector<std::unique_ptr<TJointPosteriorStorage>> jointPosteriorStorage;
    int numJointSamples = 0;
    bool samplesWithMCMC = false;
    bool jointPosteriorDensityFromMCMC = false;
    my_string sampleMCMCStart;
    float sampleMCMCRangeProp = 0.1f;
    int sampleMCMCBurnin = 100;
    int sampleMCMCSampling = 10;
    long numSimsRetainedValidation = 0;
    long numSimsRandomValidation = 0;
    float diracPeakWidth = 0.001f;
    float step = 0.0f;
    int posteriorDensityPoints = 100;
    int jointPosteriorDensityPoints = 0;
    NEWMAT::ColumnVector obsValues;
    NEWMAT::Matrix C;
    NEWMAT::ColumnVector c_zero;
    NEWMAT::Matrix CHat;
    NEWMAT::Matrix RHat;
    NEWMAT::Matrix SigmaS, SigmaSInv;
    NEWMAT::Matrix SigmaTheta, SigmaThetaInv;
    NEWMAT::Matrix posteriorMatrix;
    NEWMAT::Matrix retainedMatrix;
    NEWMAT::Matrix priorMatrix;
    NEWMAT::ColumnVector theta;
    NEWMAT::Matrix T_j;
    std::vector<double> exponents;
    bool exponentsInitialized = false;
    double meanExponent = 0.0;
    my_string outputPrefix;
    bool standardizeStats = false;
    bool writeSmoothedsimsUsed = false;
    std::vector<float> fmFromRetained;
    // Per parameter, its marginal posterior could not be calculated.
    std::vector<bool> failedPosteriors;

    // Per retained simulation, worked out once by calculatePosterior and
    // reused by the marginal, joint and sampling passes: the kernel weight
    // exp(exponent) and the kernel mean T_j v_j (numParams values each).
    std::vector<double> kernelWeights;
    std::vector<double> kernelMeans;
    // The part of every v_j that only depends on the observed data set.
    NEWMAT::ColumnVector v_jDataTerm;

    int numParams() const { return mySimData->numParams; }
    long numUsedSims() const { return mySimData->numUsedSims; }
    NEWMAT::ColumnVector retainedTheta(int j) const;
    NEWMAT::ColumnVector posteriorColumn(int param) const;
    // The covariance of the statistics under the model and its inverse.
    void modelCovariance(NEWMAT::Matrix& D, NEWMAT::Matrix& D_inv) const;
    my_string fileName(const char* what, const my_string& tag) const;
    // The density f as it is written, with a warning when it is not finite.
    double checkedDensity(const TMarginalDensityKernel& kernel, const my_string& what, double f) const;

    // Where the faults of the data set being estimated go: a warning at
    // once, naming it as `estimated` does, or, during a validation run, to
    // the faults of its file `validationFile`, under the row `validationRow`.
    my_string estimated;
    TRowFaults* validationFaults = nullptr;
    long validationRow = 0;
    my_string validationFile;
    // The data set or validation simulation being estimated, as an error
    // names it.
    my_string estimatedNow() const;
    // subject, the data set and predicate, joined by blanks, after lead.
    void fault(const my_string& what, const my_string& lead, const my_string& subject,
               const my_string& predicate) const;
    void fault(const my_string& subject, const my_string& predicate) const {
        fault(estimated, "", subject, predicate);
    }
    // Why results of the retained simulations come out as no number or
    // meaningless: too few of them for the statistics, or statistics
    // constant or collinear among them. `retained` is their number, when it
    // is not the table's.
    my_string degeneracyCause(long retained = -1) const;
    // The residual covariance of the statistics is singular whatever the
    // table holds: fewer residual degrees of freedom than statistics.
    bool tooFewRetainedForStatistics(long retained = -1) const;
    // The fit of the regression on the retained simulations, up to the
    // covariance of the residuals; a singular X'X ends the run, naming why.
    void fitRetainedRegression();
    // The error for a matrix of the regression on the retained simulations
    // X and S that could not be inverted: the data set, the matrix, what
    // among the retained simulations makes it so and the setting that
    // helps. The table's retained simulations unless given.
    my_string matrixFailure(const TMatrixFault& fault) const;
    my_string matrixFailure(const TMatrixFault& fault, const NEWMAT::Matrix& X, const NEWMAT::Matrix& S) const;
    [[noreturn]] void failMatrix(const TMatrixFault& fault) const;
    // A warning when the regression rests on a singular residual covariance.
    void checkResidualDegreesOfFreedom(long retained = -1) const;
    // A warning naming the statistics that are linear functions of the
    // others (or of the parameters) up to the rounding of the table's values
    // among the retained simulations X, S.
    void checkPrecisionOfStatistics(const NEWMAT::Matrix& X, const NEWMAT::Matrix& S) const;
    // A warning when some retained simulation's distance is not finite.
    void checkRetainedDistances(const float* distances) const;
    void warnOfInfiniteDistances() const;

    // Log texts that differ between the builds.
    struct TTexts {
        const char* posteriorDensities;      // + number of parameters + " parameters ..."
        const char* jointPosteriors;         // + the parameters joined by ","
        const char* startFromJointPosterior;
        const char* startInRange;
    };
    static const TTexts& texts();

private:
    void readSettings(TParameters* parameters);
    // jointPosteriorDensityFromMCMC (the older build has no such key).
    void readJointDensitySource(TParameters* parameters);
    void readJointPosteriorList(const my_string& list);
    void readDistanceFiles(TParameters* parameters);
    // What to change so that the dependence goes away.
    my_string remedyOf(const TDependence& dependence) const;
    // "retain more simulations ('numRetained')", or add them to the table.
    my_string retainMore() const;
    // Per parameter, the variance of its marginal posterior on the grid
    // against that of its retained simulations (unit scale); 0 where either
    // is no positive number.
    std::vector<double> varianceAgainstRetained() const;
    // The highest-density interval as the sliding window finds it, its
    // bounds up to half a grid step beyond [0, 1].
    void intervalOfHighestDensity(int param, float level, float* lower, float* upper) const;
    void writePosteriorDensityTable(const my_string& name, const NEWMAT::Matrix& densities,
                                    const std::vector<double>& areas);
    // Proposal ranges of the joint-posterior chain: the spread of each
    // parameter's marginal posterior times sampleMCMCRangeProp.
    std::vector<float> proposalWidths(const TJointPosteriorStorage& storage) const;
    // Marks the grid failed, with a warning naming the reason.
    void failJointPosterior(TJointPosteriorStorage& storage, const char* reason) const;
    void runMCMCStep(TJointPosteriorStorage& storage, const NEWMAT::Matrix& T_G_inv, const std::vector<float>& width,
                     NEWMAT::ColumnVector& y, float& d_old, long& accepted);
    // The joint-sample chain after its log lines and burn-in: where the
    // sampling loop of either build goes on from.
    struct JointSampleChain {
        NEWMAT::ColumnVector y;
        NEWMAT::Matrix T_G_inv;
        std::vector<float> width;
        float d_old = 0.0f;
        long length = 0;  // steps of the sampling loop
        my_string text;   // its progress line, already shown
    };
    JointSampleChain startJointSampleChain(TJointPosteriorStorage* storage);
};

}  // namespace kestrune

#endif
