/*
 * Holds a joint posterior over several parameters as a grid on the unit cube, each unit carrying a
 * position, a weight, a density and an HDI value. Parameters are added and checked first, then
 * prepareSamplingVectors lays out the grid, evenly or by the marginals' quantiles, and densities
 * are filled in by walking the positions or by adding samples. Area, cumulative distribution and
 * HDI are computed on first request and kept, so densities must be complete before any of them is
 * read. Rebuilding the grid clears these results.
 */
#include "estimation/joint_posterior_storage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>

#include "estimation/output_file.h"
#include "estimation/sim_data.h"
#include "sampling/exception.h"
#include "sampling/machine_memory.h"

namespace kestrune {

// Parameters are numbered from 1, and adding one twice has no effect, so no grid dimension is
// duplicated.
void TJointPosteriorStorage::addParam(int param) {
    if (!contains(param)) params.push_back(param);
}

bool TJointPosteriorStorage::contains(int param) const {
    return std::find(params.begin(), params.end(), param) != params.end();
}

void TJointPosteriorStorage::check() {
    // Dimension n of the grid stands for params[n], so sorting has to happen before the grid is
    // built.
    std::sort(params.begin(), params.end());
    if (params.size() == 1) throw TException("Only one parameter chosen to compute joint posterior estimate!", _FATAL_ERROR);
}

// The first parameter varies fastest: with 10 points per parameter the strides are 1, 10 and 100.
long TJointPosteriorStorage::stepStride(int n) const {
    long stride = 1;
    for (int i = 0; i < n; ++i) stride *= numPosteriorDensityPoints;
    return stride;
}

// Reads the unit number as digits in base numPosteriorDensityPoints: with 10 points, unit 352 is
// at steps 2, 5 and 3.
int TJointPosteriorStorage::stepOf(long unit, int n) const {
    return static_cast<int>((unit / stepStride(n)) % numPosteriorDensityPoints);
}

void TJointPosteriorStorage::buildGrid(int numPoints) {
    int k = numParams();
    // Every unit holds its densities, its position and its place in the
    // cumulative distribution; a grid of more units than the memory holds,
    // or than a unit's number counts, cannot be built.
    double grid = std::pow(static_cast<double>(numPoints), k);
    double perUnit = static_cast<double>(sizeof(TJointPosteriorUnit) + k * sizeof(float) + 2 * sizeof(double));
    requireMemory(grid * perUnit, "a joint posterior grid of " + my_string(numPoints) + " points per parameter",
                  "jointPosteriorDensityPoints");
    // Units are numbered with int, and the negated form also rejects a size that is not a number.
    if (!(grid <= INT_MAX))
        throw TException("'jointPosteriorDensityPoints' of " + my_string(numPoints) + " gives a joint posterior grid of " +
                             "more than " + my_string(INT_MAX) + " units!",
                         _FATAL_ERROR);
    numPosteriorDensityPoints = numPoints;
    numSamplingVecs = 1;
    for (int n = 0; n < k; ++n) numSamplingVecs *= numPoints;
    units.clear();
    units.reserve(numSamplingVecs);
    for (long i = 0; i < numSamplingVecs; ++i) units.emplace_back(static_cast<int>(i));
    positions.assign(numSamplingVecs * k, 0.0f);
    areaComputed = hdiComputed = cumulDistComputed = hasFailed = false;
    cumulDist.clear();
    // next() advances before it reads, so its first call returns unit 0.
    at = -1;
    t_j_sub.ReSize(k);
    T_j_sub.ReSize(k, k);
    current.ReSize(k);
}

// Places the steps of dimension n and multiplies each unit's weight by that step's trapezoid
// width. Coordinates 0, 0.1 and 0.4 give widths 0.05, 0.2 and 0.15. It must run exactly once per
// dimension after buildGrid, since another call would scale the weights again, and it needs at
// least two coordinates.
void TJointPosteriorStorage::setGridCoordinates(int n, const std::vector<float>& coords) {
    int N = numPosteriorDensityPoints;
    int k = numParams();
    for (long i = 0; i < numSamplingVecs; ++i) {
        int s = stepOf(i, n);
        positions[i * k + n] = coords[s];
        float halfWidth;
        if (s == 0)
            halfWidth = (coords[1] - coords[0]) / 2.0f;
        else if (s == N - 1)
            halfWidth = (coords[N - 1] - coords[N - 2]) / 2.0f;
        else
            halfWidth = (coords[s + 1] - coords[s - 1]) / 2.0f;
        units[i].scaleWeight(halfWidth);
    }
}

// Makes the weights sum to 1, which lets callers above leave out constant factors such as the grid
// spacing. The sum must be positive.
void TJointPosteriorStorage::normaliseWeights() {
    double sum = 0.0;
    for (const auto& u : units) sum += u.getWeight();
    float factor = static_cast<float>(1.0 / sum);
    for (auto& u : units) u.scaleWeight(factor);
}

void TJointPosteriorStorage::prepareSamplingVectors(int numPoints) {
    logfile->flush("      - Prepare equally spaced positions to compute densities ... ");
    if (numPoints <= 1) throw TException("'jointPosteriorDensityPoints' has to be set to 2 or more!", _FATAL_ERROR);
    buildGrid(numPoints);
    float delta = 1.0f / static_cast<float>(numPoints - 1);
    int k = numParams();
    for (int n = 0; n < k; ++n)
        for (long i = 0; i < numSamplingVecs; ++i) {
            int s = stepOf(i, n);
            positions[i * k + n] = delta * static_cast<float>(s);
            // Halves once per dimension in which the unit lies on the border. With 3 points and 2
            // parameters, corners weigh 0.25, edges 0.5 and the centre 1; they sum to 4, so a
            // corner ends at 0.0625.
            if (s == 0 || s == numPoints - 1) units[i].scaleWeight(0.5f);
        }
    normaliseWeights();
    logfile->write(" done!");
}

// Puts the points of each dimension at quantiles of its marginal density, so that they crowd where
// the mass is. The rows of marginals are taken as equally spaced over 0 to 1, its columns as
// numbered by parameter.
void TJointPosteriorStorage::prepareSamplingVectors(int numPoints, const NEWMAT::Matrix& marginals) {
    logfile->flush("      - Prepare positions to compute densities according to marginal densities ... ");
    // The spacing 1 / (N - 7) below needs N above 7: two points are the range ends and three sit
    // in each tail.
    if (numPoints < 8) {
        logfile->warning("'jointPosteriorDensityPoints' has to be set to 8 or more! Using a value of 8 ...");
        numPoints = 8;
    }
    buildGrid(numPoints);
    const int N = numPoints;
    const int R = marginals.Nrows();
    const double h = 1.0 / (R - 1);
    const double l = 1.0 / (N - 7);
    for (int n = 0; n < numParams(); ++n) {
        int col = params[n];
        auto d = [&](int r) { return marginals(r, col); };
        // The marginal's total by the trapezoid rule. Targets are fractions of it, so the
        // marginals need not be normalised.
        double m = 0.0;
        for (int r = 1; r < R; ++r) m += (d(r) + d(r + 1)) / 2.0;
        m *= h;
        std::vector<float> x(N);
        x[0] = 0.0f;
        x[N - 1] = 1.0f;
        double cum = 0.0, before = 0.0, after = 0.0;
        int r = 1, lastR = 0;
        for (int j = 1; j <= N - 2; ++j) {
            double q;
            // Probability for point j, with extra points in both tails. For N = 10, l is 1/3 and
            // the eight inner points sit at about 0.0033, 0.033, 0.167, 0.333, 0.667, 0.833, 0.967
            // and 0.9967.
            if (j == 1) q = l / 100.0;
            else if (j == 2) q = l / 10.0;
            else if (j == 3) q = l / 2.0;
            else if (j == N - 4) q = 1.0 - l / 2.0;
            else if (j == N - 3) q = 1.0 - l / 10.0;
            else if (j == N - 2) q = 1.0 - l / 100.0;
            else q = (j - 3) * l;
            double target = q * m;
            // Goes on from where the previous point stopped, which works because the targets never
            // decrease. On leaving, before and after enclose the last interval summed, even if
            // several points fall into it.
            while (cum < target && r <= R - 1) {
                before = cum;
                cum += (d(r) + d(r + 1)) * h / 2.0;
                after = cum;
                lastR = r;
                ++r;
            }
            if (lastR == 0 || !(after > before)) {
                // Nothing to place by: a posterior without mass.
                x[j] = static_cast<float>(j) / static_cast<float>(N - 1);
            } else {
                // Interpolates linearly within that interval. The cap at 1 covers rounding that
                // leaves the full sum just short of the target.
                double share = std::min(1.0, (target - before) / (after - before));
                // Interval lastR counts from 1 and starts at (lastR - 1) * h: with h = 0.01, lastR
                // = 31 and a share of 0.5, the point lies at 0.305.
                x[j] = static_cast<float>((share + lastR - 1) * h);
            }
        }
        setGridCoordinates(n, x);
    }
    normaliseWeights();
    logfile->write(" done!");
}

// Returns the shared vector current, which the next call overwrites. There is no end check, so
// callers must stop after numSamplingVecs calls.
const NEWMAT::ColumnVector& TJointPosteriorStorage::next() {
    ++at;
    const float* p = positionOf(at);
    for (int n = 0; n < numParams(); ++n) current(n + 1) = p[n];
    return current;
}

// Cells meet halfway between neighbouring coordinates: with 0, 0.1 and 0.4, step 1 covers 0.05 to
// 0.25. At the outer steps toRangeEnd chooses between the end of the unit range and the grid's own
// end point.
float TJointPosteriorStorage::cellLower(int n, int step, bool toRangeEnd) const {
    if (step == 0) return toRangeEnd ? 0.0f : coordinate(n, 0);
    return (coordinate(n, step - 1) + coordinate(n, step)) / 2.0f;
}

float TJointPosteriorStorage::cellUpper(int n, int step, bool toRangeEnd) const {
    int last = numPosteriorDensityPoints - 1;
    if (step == last) return toRangeEnd ? 1.0f : coordinate(n, last);
    return (coordinate(n, step) + coordinate(n, step + 1)) / 2.0f;
}

// Finds the unit whose cell contains the position by bisecting each dimension, and returns -1 as
// soon as a coordinate lies outside 0 to 1. Bisection is needed because the steps may be unevenly
// spaced. A value on an edge shared by two cells goes to whichever is tested first.
long TJointPosteriorStorage::getIndexAt(const NEWMAT::ColumnVector* position) const {
    const int N = numPosteriorDensityPoints;
    long index = 0;
    for (int n = 0; n < numParams(); ++n) {
        double c = (*position)(n + 1);
        if (c < 0.0 || c > 1.0) return -1;
        int top = N, bottom = -1, s = 0;
        while (top - bottom > 1) {
            s = (top + bottom) / 2;
            if (c < cellLower(n, s, true))
                top = s;
            else if (c > cellUpper(n, s, true))
                bottom = s;
            else
                break;
        }
        s = std::clamp(s, 0, N - 1);
        index += s * stepStride(n);
    }
    return index;
}

// Samples outside the unit cube are dropped. An area already computed is not renewed, so all
// samples have to be added before it is read.
void TJointPosteriorStorage::addSampleToDensity(float weight, const NEWMAT::ColumnVector* position) {
    long i = getIndexAt(position);
    if (i >= 0) units[i].addToDensity(weight);
}

// Turns all densities and HDI values into NaN, so that a failed estimate shows as such in the
// output. The HDI counts as computed because NaN cannot be ordered, and the area is released to be
// summed anew from the marked units.
void TJointPosteriorStorage::markFailed() {
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (auto& u : units) {
        u.setDensity(none);
        u.setHDI(none);
    }
    hasFailed = true;
    hdiComputed = true;
    areaComputed = false;
}

double TJointPosteriorStorage::getArea() {
    if (!areaComputed) {
        area = 0.0;
        for (const auto& u : units) area += u.getArea();
        areaComputed = true;
    }
    return area;
}

const std::vector<double>& TJointPosteriorStorage::cumulativeAreas() {
    if (!cumulDistComputed) {
        double total = getArea();
        cumulDist.resize(numSamplingVecs);
        double sum = 0.0;
        for (long i = 0; i < numSamplingVecs; ++i) {
            // Dividing by the total makes the sequence end at 1 up to rounding, as the sampling
            // search expects; this needs a positive total.
            sum += units[i].getArea() / total;
            cumulDist[i] = sum;
        }
        cumulDistComputed = true;
    }
    return cumulDist;
}

float TJointPosteriorStorage::getHDIAt(const NEWMAT::ColumnVector* position) {
    if (hasFailed) return std::numeric_limits<float>::quiet_NaN();
    computeHDI();
    long i = getIndexAt(position);
    // A position outside the grid gets 1, the value of the least dense units, so it is in no
    // narrower HDI region.
    return i < 0 ? 1.0f : units[i].getHDI();
}

// Returns the grid position of greatest density, on the unit scale. Ties go to the lowest unit
// number, and unit 0 is the answer when no density exceeds 0.
NEWMAT::ColumnVector TJointPosteriorStorage::getJointMode() const {
    long best = 0;
    float max = 0.0f;
    for (long i = 0; i < numSamplingVecs; ++i)
        if (units[i].getDensity() > max) {
            max = units[i].getDensity();
            best = i;
        }
    NEWMAT::ColumnVector mode(numParams());
    const float* p = positionOf(best);
    for (int n = 0; n < numParams(); ++n) mode(n + 1) = p[n];
    return mode;
}

void TJointPosteriorStorage::writeToFile(const my_string& fileName, const TSimData* simData) {
    std::ofstream out;
    openOutputFile(out, fileName);
    computeHDI();
    double total = getArea();
    // Densities are held on the unit cube, so on the parameters' own scale they shrink by the
    // product of the ranges: ranges of 10 and 0.5 divide them by 5.
    double rangeProduct = 1.0;
    for (int p : params) rangeProduct *= simData->paramMaxima[p - 1] - simData->paramMinima[p - 1];
    out << "number";
    for (int p : params) out << '\t' << simData->paramNames[p - 1];
    out << "\tdensity\tHPD\n";
    for (long i = 0; i < numSamplingVecs; ++i) {
        out << i;
        const float* pos = positionOf(i);
        for (int n = 0; n < numParams(); ++n) {
            int p = params[n] - 1;
            float mn = simData->paramMinima[p], mx = simData->paramMaxima[p];
            out << '\t' << mn + (mx - mn) * pos[n];
        }
        out << '\t' << units[i].getDensity() / (total * rangeProduct) << '\t' << units[i].getHDI() << '\n';
    }
}

// Picks the rows and columns of the grid's parameters: for parameters 2 and 5, element (1, 2) is
// full(2, 5). The returned reference is overwritten by the next call.
const NEWMAT::Matrix& TJointPosteriorStorage::get_T_j_sub(const NEWMAT::Matrix& full) {
    int k = numParams();
    T_j_sub.ReSize(k, k);
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) T_j_sub(a + 1, b + 1) = full(params[a], params[b]);
    return T_j_sub;
}

// The matching selection from a vector, in the same order as get_T_j_sub, and likewise reused
// between calls.
const NEWMAT::ColumnVector& TJointPosteriorStorage::get_t_j_sub(const NEWMAT::ColumnVector& full) {
    int k = numParams();
    t_j_sub.ReSize(k);
    for (int a = 0; a < k; ++a) t_j_sub(a + 1) = full(params[a]);
    return t_j_sub;
}

my_string TJointPosteriorStorage::getParameterString(const my_string& delimiter) const {
    my_string text;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0) text += delimiter;
        text += my_string(params[i]);
    }
    return text;
}

// The array counts parameters from 0 and params from 1, so parameters 2 and 5 need the entries 1
// and 4. Further entries in the array do not matter.
bool TJointPosteriorStorage::allExpectedParamsMinusOneInArray(const int* array, int length) const {
    for (int p : params)
        if (std::find(array, array + length, p - 1) == array + length) return false;
    return true;
}

}  // namespace kestrune
