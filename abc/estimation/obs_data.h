/*
 * Holds observed data sets in memory, each with its statistics, their standardized form and its
 * true parameter values. The outer class reads the files, owns the sets and addresses them by an
 * index from 0. The inner class is filled value by value, with counters that mark the next free
 * place.
 */
#ifndef KESTRUNE_OBS_DATA_H
#define KESTRUNE_OBS_DATA_H

#include <fstream>
#include <memory>
#include <vector>

#include "newmat.h"
#include "sampling/log.h"
#include "sampling/my_string.h"

namespace kestrune {

// One observed data set: its statistics in the order of the names line, and
// later its standardized statistics and true parameter values.
class TObsDataSet {
public:
    explicit TObsDataSet(int numStats);

    void add(float value);
    void setNumTrueParams(int num);
    void addTrueParams(float value);
    void standardize(const float* means, const float* sds);

    const float* values() const { return myObsValues.data(); }
    const float* standardizedValues() const { return myStandardizedObsValues.data(); }
    bool isStandardized() const { return standardized; }
    // The number of values added so far, which equals the number of statistics only once a line
    // has been read completely.
    int numValues() const { return internalCounter; }
    int numTrueValues() const { return internalTrueParamCounter; }
    // The index is not checked: it must be below the number given to setNumTrueParams.
    float trueParam(int j) const { return myTrueParams[j]; }
    void getObsValuesIntoColumnVector(NEWMAT::ColumnVector& v) const;
    void getStandardizedObsValuesIntoColumnVector(NEWMAT::ColumnVector& v) const;

private:
    std::vector<float> myObsValues;
    // Empty until standardize has run.
    std::vector<float> myStandardizedObsValues;
    std::vector<float> myTrueParams;
    int internalCounter = 0;
    int internalTrueParamCounter = 0;
    int numStats;
    int numTrueParams = 0;
    bool standardized = false;
};

// All observed data sets of one observed-data file, and their true values.
class TObsData {
public:
    TObsData(const my_string& fileName, TLog* log);

    void readObsFile();
    void readTrueFile(const my_string& fileName);
    int getStatColNumberFromName(const my_string& name) const;
    void standardizeObservedValues(const float* means, const float* sds);
    const float* getObservedValues(int set) const;
    void getObsValuesIntoColumnVector(int set, NEWMAT::ColumnVector& v) const;
    void writeTrueParamsHeader(std::ofstream* out) const;
    float getTrueParam(int set, int param) const { return obsDataSets[set]->trueParam(param); }

    my_string obsFileName;
    std::vector<my_string> obsNameVector;
    std::vector<my_string> trueNameVector;
    int numStats = 0;
    int numTrueParams = 0;
    // Set at the end of reading the observed file, then used as the number of lines the file of
    // true values must have.
    int numObsDataSets = 0;

private:
    std::vector<std::unique_ptr<TObsDataSet>> obsDataSets;
    // Applies to all sets together and decides which array the getters return.
    bool hasBeenStandardized = false;
    // Not owned: the caller's log has to outlive the calls that read files.
    TLog* logfile;
};

}  // namespace kestrune

#endif
