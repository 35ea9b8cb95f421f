#ifndef KESTRUNE_JOINT_POSTERIOR_STORAGE_H
#define KESTRUNE_JOINT_POSTERIOR_STORAGE_H

#include <fstream>
#include <vector>

#include "newmat.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/random_generator.h"

namespace kestrune {

class TSimData;

// One position of a joint-posterior grid. Its coordinates are kept by the
// storage, side by side with those of every other unit.
class TJointPosteriorUnit {
public:
    explicit TJointPosteriorUnit(int num) : num(num) {}

    void addToDensity(float value) { density += value; }
    void setDensity(float value) { density = value; }
    void scaleWeight(float factor) { weight *= factor; }
    void scaleHDI(float factor) { HDI *= factor; }
    void setHDI(float value) { HDI = value; }
    float getHDI() const { return HDI; }
    float getWeight() const { return weight; }
    float getDensity() const { return density; }
    int getNum() const { return num; }
    double getArea() const { return static_cast<double>(density) * weight; }

private:
    float density = 0.0f;
    float HDI = 0.0f;
    float weight = 1.0f;
    int num;
};

// The grid of one joint posterior over the unit cube of a group of two or
// more parameters: densities, highest-density levels, samples and the file.
class TJointPosteriorStorage {
public:
    explicit TJointPosteriorStorage(TLog* log) : logfile(log) {}

    void addParam(int param);
    bool contains(int param) const;
    void check();
    int numParams() const { return static_cast<int>(params.size()); }
    const std::vector<int>& parameters() const { return params; }

    void prepareSamplingVectors(int numPoints);
    void prepareSamplingVectors(int numPoints, const NEWMAT::Matrix& marginals);
    long getNumSamplingVecs() const { return numSamplingVecs; }
    void restart() { at = -1; }
    const NEWMAT::ColumnVector& next();
    void addDensity(float value) { units[at].addToDensity(value); }
    // Coordinates of unit i (numParams() values) and direct accumulation,
    // for loops over every unit.
    const float* positionOf(long i) const { return &positions[i * numParams()]; }
    void addDensityAt(long i, float value) { units[i].addToDensity(value); }
    void setDensityAt(long i, float value) { units[i].setDensity(value); }
    // The logarithm the densities were divided by when the grid had to be
    // worked out in logarithms (0 when it did not): the sampler's densities
    // are taken on the same scale.
    double densityLogScale = 0.0;
    const TJointPosteriorUnit& unit(long i) const { return units[i]; }
    // The densities could not be calculated for the data set: every density
    // and highest-density level is then no number.
    void markFailed();
    bool failed() const { return hasFailed; }

    void addSampleToDensity(float weight, const NEWMAT::ColumnVector* position);
    long getIndexAt(const NEWMAT::ColumnVector* position) const;
    double getArea();
    void computeHDI();
    float getHDIAt(const NEWMAT::ColumnVector* position);
    NEWMAT::ColumnVector getJointMode() const;
    NEWMAT::ColumnVector getJointapproxRandomSample(TRandomGenerator* generator);
    void writeApproximatelyRandomSamples(long num, std::ofstream* out, const TSimData* simData,
                                         TRandomGenerator* generator);
    void writeToFile(const my_string& fileName, const TSimData* simData);
    const NEWMAT::Matrix& get_T_j_sub(const NEWMAT::Matrix& full);
    const NEWMAT::ColumnVector& get_t_j_sub(const NEWMAT::ColumnVector& full);
    my_string getParameterString(const my_string& delimiter) const;
    bool allExpectedParamsMinusOneInArray(const int* array, int length) const;

private:
    std::vector<TJointPosteriorUnit> units;
    std::vector<float> positions;
    NEWMAT::ColumnVector t_j_sub;
    NEWMAT::Matrix T_j_sub;
    NEWMAT::ColumnVector current;
    long numSamplingVecs = 0;
    long at = -1;
    int numPosteriorDensityPoints = 0;
    bool areaComputed = false, hdiComputed = false, hasFailed = false;
    double area = 0.0;
    std::vector<double> cumulDist;
    bool cumulDistComputed = false;
    TLog* logfile;
    std::vector<int> params;

    // The cumulative distribution of the unit areas, built on first use.
    const std::vector<double>& cumulativeAreas();
    void buildGrid(int numPoints);
    int stepOf(long unit, int n) const;
    float coordinate(int n, int step) const { return positions[stepStride(n) * step * numParams() + n]; }
    long stepStride(int n) const;
    // Ends of a unit's cell on parameter n; at the outer steps either the
    // unit range's end or the unit's own coordinate.
    float cellLower(int n, int step, bool toRangeEnd) const;
    float cellUpper(int n, int step, bool toRangeEnd) const;
    void normaliseWeights();
    void setGridCoordinates(int n, const std::vector<float>& coords);
};

}  // namespace kestrune

#endif
