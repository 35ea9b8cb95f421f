#ifndef KESTRUNE_STANDARD_ESTIMATION_H
#define KESTRUNE_STANDARD_ESTIMATION_H

#include <fstream>
#include <vector>

#include "estimation/base_estimation.h"

namespace kestrune {

// Estimates the posterior of every observed data set, one after the other,
// against the one simulations table, with the accuracy of known true values
// and the validation with pseudo-observed simulations.
class TStandardEstimation : public TBaseEstimation {
public:
    TStandardEstimation(TParameters* parameters, TRandomGenerator* generator, TLog* log);

    void standardize() override;
    void performEstimations() override;
    void makeRejection(int dataSet, bool verbose);
    void fillParamStatsMatricies(const float* distances, bool verbose);
    void printMarginalDensity(int dataSet);

    // Accuracy of a true value t of parameter p (from 1).
    float getquantileOfTrueParam(int p, float t) const;
    float getquantileOfTrueParamScaled(int p, float t) const;
    float getPosteriorHDIOfTrueParamScaled(int p, float t, int halvings) const;
    float getRMISEOfTrueParam(int p, float t) const;
    float getREMODEOfTrueParam(int p, float t) const;
    float getREMEANOfTrueParam(int p, float t) const;
    float getREMEDIANOfTrueParam(int p, float t) const;

    void performRetainedValidation(const my_string& tag);
    void performRandomValidation(const my_string& tag);
    void performValidation(long n, const long* numbers, long numRetained, const my_string& tag,
                           const my_string& progress);

private:
    my_string trueParamName;
    bool trueParamsAvailable = false;
    std::vector<int> trueParamNumInSimData;
    std::vector<long> retainedSimNumbers;
    long numRetainedSims = 0;
    bool retainedSimNumbersStored = false;

    // The five accuracy files, in the order of accuracyFileNames.
    std::ofstream accuracyFiles[5];
    std::ofstream jointHDIFile;
    bool jointHDIFileOpen = false;
    std::vector<TJointPosteriorStorage*> reportedJointPosteriors;

    // Written to standard output by the set-up (not by the older build).
    void announceStart();
    void openAccuracyFiles();
    void writeAccuracyRows(int dataSet);
    void writeJointHDIRow(int dataSet);
    void estimateDataSet(int dataSet);
    void closeFiles();
};

}  // namespace kestrune

#endif
