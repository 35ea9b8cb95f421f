#ifndef KESTRUNE_SIM_DATA_H
#define KESTRUNE_SIM_DATA_H

#include <vector>

#include "estimation/obs_data.h"
#include "newmat.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/random_generator.h"
#include "sampling/table_cells.h"

namespace kestrune {

// The table of simulations the estimation learns from: parameters scaled to
// [0, 1], statistics optionally standardized, distances to an observed data
// set and the matrices of the retained simulations.
class TSimData {
public:
    TSimData(const my_string& fileName, const my_string& params, long maxReadSims, TObsData* obsData, TLog* log);

    int getParamNumberFromName(const my_string& name) const;
    int getParamNumFromColNum(int col) const;
    void standardizeParameters();
    void standardizeStatistics();
    void calculateDistances(const float* obsValues, float* distances, bool verbose = false);
    void calculateDistancesLeaveOneOut(long sim, float* distances, bool verbose = false);
    int fillStatAndParamMatricesKeepAll(bool verbose);
    int fillStatAndParamMatricesFromNumRetained(const float* distances, int numToRetain, bool verbose);
    int fillStatAndParamMatricesFromThreshold(const float* distances, float tolerance, int numToRetain, bool verbose);
    // The rejection as the settings ask for it: within the tolerance (and at
    // most numToRetain), the numToRetain nearest, or every simulation.
    int fillStatAndParamMatrices(const float* distances, bool toleranceGiven, float tolerance, bool numRetainedGiven,
                                 int numToRetain, bool verbose);
    // Too few retained simulations for a regression end the run.
    void checkEnoughRetained() const;
    my_string checkIfstatsArePolymorphic() const;
    void fillArrayWithNumbersOfRetainedSims(long* numbers) const;
    // Every retained simulation's distance is a finite number.
    bool retainedDistancesFinite(const float* distances) const;
    void fillArrayWithNumbersOfRandomSims(long* numbers, long n, TRandomGenerator* generator) const;
    void getStatValuesIntoColumnVector(long sim, NEWMAT::ColumnVector& v) const;
    float getParamValueScaled(long sim, int param) const { return simParams[sim * numParams + param]; }
    float getParamValue(long sim, int param) const;
    // A statistic of one simulation on its stored scale.
    float getStatValue(long sim, int stat) const { return simStats[sim * numStats + stat]; }
    void writeRetained(const my_string& prefix, const float* distances, int obsDataSet) const;
    bool statisticsStandardized() const { return statsAreStandardized; }
    // The significant digits the statistics and the parameters are written
    // with in the file (the most a value needs), noted before they are
    // scaled.
    int statisticDigits() const { return statDigits; }
    int parameterDigits() const { return paramDigits; }
    // The half unit of the last digit of a value written with that many
    // significant digits and held in single precision.
    static double roundingUnit(double value, int digits);

    my_string simFileName;
    int numParams = 0;
    int numStats = 0;
    long numReadSims = 0;
    long numUsedSims = 0;
    std::vector<my_string> paramNames;
    std::vector<float> statMeans, statSDs;
    std::vector<float> paramMaxima, paramMinima;
    NEWMAT::Matrix statMatrix;
    NEWMAT::Matrix paramMatrix;
    float threshold = 0.0f;

private:
    std::vector<bool> simColIsParam;
    // Column of the header -> statistic position, or -1.
    std::vector<int> colStat;
    std::vector<my_string> columnNames;
    // Per column: the statistic it feeds, or one of the two codes below.
    static constexpr int skippedColumn = -1, parameterColumn = -2;
    std::vector<int> columnTarget;
    int numColumns = 0;
    // Row-major: simulation s holds numParams values, and numStats values.
    std::vector<float> simParams;
    std::vector<float> simStats;
    std::vector<float> statMaxima, statMinima;
    std::vector<long> usedSims;
    bool statMinMaxCalculated = false;
    bool statsAreStandardized = false;
    bool paramsStandardized = false;
    TObsData* pointerToObsData;
    TLog* logfile;

    void readHeader(std::string_view line);
    void parseParamString(my_string paramString);
    // lineNumber: the line's own number in the file, for the messages.
    void readDataLine(std::string_view line, long lineNumber, float* params, float* stats, const TTableCells& cells);
    void computeStatMeansAndSDs();
    void noteWrittenDigits();
    int statDigits = 0, paramDigits = 0;
    // One statistic's mean and standard deviation from sums in double
    // precision.
    void meanAndSDInDouble(int stat, float& mean, float& sd) const;
    void checkObservedRange(const float* obsValues);
    void useSimulations(std::vector<long> sims);

    // Squared distance of every simulation's statistics to the target values.
    void squaredDistancesTo(const float* target, float* distances) const;
};

}  // namespace kestrune

#endif
