#ifndef KESTRUNE_SIM_DATABASE_H
#define KESTRUNE_SIM_DATABASE_H

#include <vector>

#include "newmat.h"
#include "sampling/data_vector.h"
#include "sampling/input_file_vector.h"
#include "sampling/linear_comb.h"
#include "sampling/log.h"
#include "sampling/my_string.h"

namespace kestrune {

// A table of calibration simulations: per row the values of the simple
// priors (in the model file's order) and of all statistics, and the row's
// distance to the observed data. It yields the statistics' variances, a
// distance threshold chosen by rank, the rows retained at or below it, MCMC
// proposal widths and starting points, and what the population Monte Carlo
// sampler needs of its particles. It also reads and writes the calibration
// file.
class TSimDatabase {
public:
    static constexpr const char* defaultFileName = "calibration_file.txt";

    TSimDatabase(int numSims, TDataVector* data, TInputFileVector* inputFiles, TLog* logFile);
    // The first numSims rows of a calibration file.
    TSimDatabase(const my_string& fileName, int numSims, TDataVector* data, TInputFileVector* inputFiles,
                 TLog* logFile);
    TSimDatabase(const TSimDatabase&) = delete;
    TSimDatabase& operator=(const TSimDatabase&) = delete;

    // Refuses a table of that many rows when the memory of this machine
    // cannot hold it, naming the key that asks for it, before anything is
    // allocated.
    static void requireMemoryFor(const char* key, long long rows, const TDataVector* data,
                                 const TInputFileVector* inputFiles);

    void empty(int newsize);
    // Appends the current simulation; a negative distance leaves the row's
    // distance unset.
    void addSimToDB(TDataVector* data, TInputFileVector* inputFiles, double distance);

    // Mean and variance of every statistic; the variances become the
    // statistics' variance slots, which standardise every later distance.
    void calculateMeanVariances();
    void calculateDistances();
    void calculateDistances(TLinearComb* linearComb);

    double getThreshold(double proportion);
    void setThreshold(int numToRetain);
    void fillArrayOfSimsBelowThreshold();

    void setMcmcRanges(float proportion);
    void setMcmcRangesOnePrior(int prior, float proportion);
    void setPriorStartingConditionsFromBestSimulation();
    void setPriorStartingConditionsAtRandom(double u);

    void calculateMinMaxofParameters(std::vector<double>& min, std::vector<double>& max) const;
    void standardizeRetainedParameters(const std::vector<double>& min, const std::vector<double>& max);
    void calculateWeightedSigmaOfRetainedParameters(NEWMAT::SymmetricMatrix& Sigma, const double* weights) const;
    double getPriorDensityOneRetainedSim(int i) const;

    void writeToFile(const my_string& fileName) const;

    int size() const { return num_sims; }
    int rowsFilled() const { return num_sims_in_DB; }
    double getDistance(int row) const { return distances[static_cast<size_t>(row)]; }
    double getPriorValue(int row, int prior) const { return priors[index(row, prior, numPriors)]; }
    double getStatValue(int row, int stat) const { return data[index(row, stat, numStats)]; }
    double getVariance(int stat) const { return data_var[static_cast<size_t>(stat)]; }
    double getCurrentThreshold() const { return threshold; }
    int getBestSimulation() const { return smallestDistCaliSim; }
    // The retained rows, ascending; valid once the list is filled.
    int getNumRetained() const { return num_sims_below_threshold; }
    int getRetainedRow(int i) const { return simsBelowThreshold[static_cast<size_t>(i)]; }
    // Retained row i standardised to the calibration range, one value per
    // simple prior.
    const double* getStandardizedParameters(int i) const {
        return standardizedParameters.data() + index(i, 0, numPriors);
    }

private:
    TDataVector* myDataObject;
    TInputFileVector* inputFiles;
    TLog* logFile;
    int numStats;
    int numPriors;
    int num_sims = 0;
    int num_sims_below_threshold = 0;
    int num_sims_in_DB = 0;
    double threshold = 0.0;
    std::vector<double> data_mean;
    std::vector<double> data_var;
    std::vector<double> data;  // num_sims rows of numStats values
    std::vector<double> distances;
    std::vector<double> priors;  // num_sims rows of numPriors values
    std::vector<double> standardizedParameters;
    std::vector<int> simsBelowThreshold;
    int smallestDistCaliSim = 0;
    bool thresholdSet = false;
    bool matrixWithSimsBelowThresholdFilled = false;

    static size_t index(int row, int column, int width) {
        return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
    }
    const double* row(int i) const { return &data[index(i, 0, numStats)]; }
    void allocate(int newsize);
    void requireRows() const;
    void requireRetainedList() const;
    void findBestSimulation();
    void setStartingPoint(int row);
    void readFile(const my_string& fileName);
};

}  // namespace kestrune

#endif
