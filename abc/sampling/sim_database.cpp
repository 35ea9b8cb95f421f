/*
 * Holds a table of simulations, one row each with prior values, statistics and a distance, and
 * derives from it what a sampler needs to start. Rows come from addSimToDB() or from a calibration
 * file. The usual path is then calculateMeanVariances(), calculateDistances(), a threshold, and
 * the list of retained rows, from which proposal widths, starting points and standardised
 * parameters are computed. Results leave the table through shared objects: variances go to the
 * data object or the linear combinations, steps and starting values to the simple priors. Several
 * methods throw if an earlier step was skipped.
 */
#include "sampling/sim_database.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "sampling/exception.h"
#include "sampling/machine_memory.h"
#include "sampling/number_text.h"
#include "sampling/table_cells.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

// Mean and variance (divisor n - 1) of one column of a row-major table.
double cell(const std::vector<double>& values, int row, int column, int width) {
    // Row-major position: with width 3, row 2 and column 1 are found at 2 * 3 + 1 = 7. The casts
    // come first so that the product is not computed in int.
    return values[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
}

double columnMean(const std::vector<double>& values, int rows, int column, int width) {
    double sum = 0.0;
    for (int i = 0; i < rows; ++i) sum += cell(values, i, column, width);
    return sum / rows;
}

// Needs at least two rows, since it divides by rows - 1. The values 1, 2 and 3 with mean 2 give
// squares of 2 and a variance of 2 / 2 = 1.
double columnVariance(const std::vector<double>& values, int rows, int column, int width, double mean) {
    double squares = 0.0;
    for (int i = 0; i < rows; ++i) {
        double d = cell(values, i, column, width) - mean;
        squares += d * d;
    }
    return squares / (rows - 1);
}

// Error texts of the calibration table.
TException error(const my_string& message) { return TException(message, _FATAL_ERROR); }

TException cannotOpen(const my_string& file) {
    return error("Calibration file '" + file + "' could not be opened!");
}
TException cannotWrite(const my_string& file) {
    return error("The calibration file '" + file + "' could not be written!");
}
TException missingParameterColumn(const my_string& prior) {
    return error("The parameter column '" + prior + "' is missing in the calibration File!");
}
TException tooShort(const my_string& file) { return error("File with simulations '" + file + "' is too short!"); }
TException tooManyValues(const my_string& file, int line) {
    return error("Line " + my_string(line) + " of the calibration file '" + file +
                 "' holds more values than its header has columns!");
}
TException tooFewForVariances(int rows) {
    return error("The variances of the statistics need at least two calibration simulations, but 'numCaliSims' gives " +
                 my_string(rows) + "!");
}
TException zeroVariance(const my_string& what) {
    return error("The " + what +
                 " has the same value in every calibration simulation: a variance of zero cannot standardise the "
                 "distances!");
}
TException rankBeyondTable(int rank, int rows) {
    return error("The 'tolerance' retains " + my_string(rank) + " of " + my_string(rows) +
                 " simulations: the threshold needs a simulation beyond those retained!");
}
TException negativeRank() { return error("The 'tolerance' retains a negative number of simulations!"); }
TException tooFewForWidth(int retained, const my_string& prior) {
    return error("Only " + my_string(retained) + " calibration simulations are retained: the proposal width of '" +
                 prior + "' needs at least two (keys 'tolerance' and 'numCaliSims')!");
}
TException noneRetained() {
    return error("No calibration simulation is retained to start the chain from (key 'tolerance')!");
}
TException zeroRange(const my_string& prior) {
    return error("The parameter '" + prior +
                 "' has the same value in every calibration simulation: the particles cannot be standardised to its "
                 "range!");
}

// Header names stand one separator apart; the list ends at the first empty
// name.
std::vector<my_string> headerNames(const std::string& line) {
    std::vector<my_string> names;
    for (const std::string& name : splitFields(line, fieldRules::singleSeparatorUntilEmpty))
        names.emplace_back(name.c_str());
    return names;
}

// Sorts undefined distances after every number.
bool closer(double a, double b) { return (!std::isnan(a) && std::isnan(b)) || a < b; }

}  // namespace

// The widths numStats and numPriors are fixed here for the life of the table; only the number of
// rows can change later, through empty().
TSimDatabase::TSimDatabase(int numSims, TDataVector* data, TInputFileVector* inputFiles, TLog* logFile)
    : myDataObject(data),
      inputFiles(inputFiles),
      logFile(logFile),
      numStats(data->numObsData),
      numPriors(inputFiles->priors->numSimplePrior) {
    allocate(numSims);
}

TSimDatabase::TSimDatabase(const my_string& fileName, int numSims, TDataVector* data, TInputFileVector* inputFiles,
                           TLog* logFile)
    : TSimDatabase(numSims, data, inputFiles, logFile) {
    // The delegated constructor has already sized the table, and that size tells readFile() how
    // many rows to demand from the file.
    readFile(fileName);
}

void TSimDatabase::requireMemoryFor(const char* key, long long rows, const TDataVector* data,
                                    const TInputFileVector* inputFiles) {
    // A row holds every statistic, every simple prior and the distance.
    double perRow = 8.0 * (data->numObsData + inputFiles->priors->numSimplePrior + 1);
    // With 10 statistics and 4 priors a row takes 8 * 15 = 120 bytes, so a million rows need 120
    // million bytes. The product is formed in double, which a large row count cannot overflow.
    requireMemory(perRow * static_cast<double>(rows), my_string(static_cast<long int>(rows)) + " simulations", key);
}

void TSimDatabase::allocate(int newsize) {
    // A negative size gives an empty table instead of a huge unsigned row count.
    num_sims = std::max(newsize, 0);
    size_t rows = static_cast<size_t>(num_sims);
    data.assign(rows * static_cast<size_t>(numStats), 0.0);
    priors.assign(rows * static_cast<size_t>(numPriors), 0.0);
    // NaN marks a distance that has not been computed; closer() and findBestSimulation() rank it
    // behind every number.
    distances.assign(rows, std::nan(""));
    data_mean.assign(static_cast<size_t>(numStats), 0.0);
    data_var.assign(static_cast<size_t>(numStats), 0.0);
    simsBelowThreshold.clear();
    standardizedParameters.clear();
}

// Makes the table ready for refilling. With an unchanged size the old contents stay until they are
// overwritten, and only the row count and the two flags are reset, so the threshold and the
// retained list must be made anew.
void TSimDatabase::empty(int newsize) {
    if (newsize != num_sims) allocate(newsize);
    num_sims_in_DB = 0;
    thresholdSet = false;
    matrixWithSimsBelowThresholdFilled = false;
}

// Copies the current statistics and prior values into the next free row. The parameters hide the
// members of the same name, hence this->data. A full table throws rather than grows.
void TSimDatabase::addSimToDB(TDataVector* data, TInputFileVector* inputFiles, double distance) {
    if (num_sims_in_DB >= num_sims) throw error("Database of simulations already full!");
    int r = num_sims_in_DB;
    for (int k = 0; k < numStats; ++k) this->data[index(r, k, numStats)] = *data->pointersToSimData[static_cast<size_t>(k)];
    const std::vector<TSimplePrior*>& simple = inputFiles->priors->simplePriors;
    for (int k = 0; k < numPriors; ++k) priors[index(r, k, numPriors)] = simple[static_cast<size_t>(k)]->curValue;
    // A negative or NaN distance fails this test and leaves the row's stored distance as it was.
    if (distance >= 0.0) distances[static_cast<size_t>(r)] = distance;
    ++num_sims_in_DB;
}

void TSimDatabase::requireRows() const {
    if (num_sims < 2) throw tooFewForVariances(num_sims);
}

// Works over all num_sims rows, not just those added so far, so the table should be full: unfilled
// rows of a new table would count as zeros. Each variance is also written through the data
// object's pointers, where calculateDistances() checks it.
void TSimDatabase::calculateMeanVariances() {
    requireRows();
    for (int k = 0; k < numStats; ++k) {
        double mean = columnMean(data, num_sims, k, numStats);
        data_mean[static_cast<size_t>(k)] = mean;
        data_var[static_cast<size_t>(k)] = columnVariance(data, num_sims, k, numStats, mean);
        *myDataObject->pointersToVariances[static_cast<size_t>(k)] = data_var[static_cast<size_t>(k)];
    }
}

// The first of equal distances wins, and a number always replaces an undefined best. Distances of
// 3, NaN, 1, 1 give row 2. If none is defined, row 0 remains.
void TSimDatabase::findBestSimulation() {
    smallestDistCaliSim = 0;
    for (int i = 1; i < num_sims; ++i) {
        double best = distances[static_cast<size_t>(smallestDistCaliSim)];
        double d = distances[static_cast<size_t>(i)];
        if (d < best || (std::isnan(best) && !std::isnan(d))) smallestDistCaliSim = i;
    }
}

void TSimDatabase::calculateDistances() {
    // The variances are divisors of every distance from here on.
    for (int k = 0; k < numStats; ++k)
        if (*myDataObject->pointersToVariances[static_cast<size_t>(k)] == 0.0)
            throw zeroVariance("statistic '" + myDataObject->obsDataNamesWithPrefix[static_cast<size_t>(k)] + "'");
    // The variances must be in the data object by now, normally from calculateMeanVariances().
    for (int i = 0; i < num_sims; ++i) distances[static_cast<size_t>(i)] = myDataObject->calculateDistance(row(i));
    findBestSimulation();
}

// Makes two passes when the combinations are to be standardised: the first computes every row's
// combinations to get their variances, the second the distances. Otherwise only the second pass
// runs.
void TSimDatabase::calculateDistances(TLinearComb* linearComb) {
    if (myDataObject->stdLinearCombForDist) {
        requireRows();
        int n = linearComb->numLinearComb;
        // One row per simulation and one column per combination. The values are copied because
        // simPCA is read anew after each calcSimDataPCA() call.
        std::vector<double> values(static_cast<size_t>(num_sims) * static_cast<size_t>(n));
        for (int i = 0; i < num_sims; ++i) {
            linearComb->calcSimDataPCA(row(i));
            for (int c = 0; c < n; ++c) values[index(i, c, n)] = linearComb->simPCA[static_cast<size_t>(c)];
        }
        std::vector<double> variances(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            variances[static_cast<size_t>(c)] =
                columnVariance(values, num_sims, c, n, columnMean(values, num_sims, c, n));
            if (variances[static_cast<size_t>(c)] == 0.0)
                throw zeroVariance("linear combination 'LinearCombination_" + my_string(c) + "'");
        }
        // Must be set before the loop below, which hands linearComb to calculateDistance().
        linearComb->linearCombVariances = variances;
    }
    for (int i = 0; i < num_sims; ++i)
        distances[static_cast<size_t>(i)] = myDataObject->calculateDistance(row(i), linearComb);
    findBestSimulation();
}

// Turns a proportion into a rank, rounding down: 0.25 of 1000 rows retains 250, and the threshold
// is the 251st smallest distance. The negated test also sends a NaN proportion to the error for
// negative ranks.
double TSimDatabase::getThreshold(double proportion) {
    double wanted = static_cast<double>(num_sims) * proportion;
    if (!(wanted >= 0.0))
        setThreshold(-1);
    else
        setThreshold(wanted >= num_sims ? num_sims : static_cast<int>(wanted));
    return threshold;
}

// numToRetain doubles as a zero-based rank, so it must be below num_sims: the threshold is the
// distance that follows the numToRetain smallest ones. Distances 4, 1, 3, 2 with a rank of 2 give
// a threshold of 3.
void TSimDatabase::setThreshold(int numToRetain) {
    if (numToRetain < 0) throw negativeRank();
    if (numToRetain >= num_sims) throw rankBeyondTable(numToRetain, num_sims);
    num_sims_below_threshold = numToRetain;
    // nth_element reorders its input, so it works on a copy; distances must stay aligned with the
    // table's rows.
    std::vector<double> ordered(distances.begin(), distances.begin() + num_sims);
    // closer() is needed because a plain less-than gives no valid ordering once NaN is among the
    // values.
    std::nth_element(ordered.begin(), ordered.begin() + numToRetain, ordered.end(), closer);
    threshold = ordered[static_cast<size_t>(numToRetain)];
    thresholdSet = true;
}

// Collects row numbers in table order and stops at the requested count, so the list is ascending
// by row and not by distance.
void TSimDatabase::fillArrayOfSimsBelowThreshold() {
    if (!thresholdSet)
        throw error(
            "SimDatabase: Attempt to fill array of simulations below threshold before the threshold was computed!");
    simsBelowThreshold.clear();
    for (int i = 0; i < num_sims && static_cast<int>(simsBelowThreshold.size()) < num_sims_below_threshold; ++i)
        if (distances[static_cast<size_t>(i)] <= threshold) simsBelowThreshold.push_back(i);
    // The count falls short when the threshold itself is NaN, as no distance compares below it.
    // Later loops rely on the count matching the list's length.
    num_sims_below_threshold = static_cast<int>(simsBelowThreshold.size());
    matrixWithSimsBelowThresholdFilled = true;
}

void TSimDatabase::requireRetainedList() const {
    if (!matrixWithSimsBelowThresholdFilled)
        throw error("SimDatabase: Attempt to use the array of simulations below threshold before filling it!");
}

// The list is filled once and then shared by all priors; setThreshold() or getThreshold() has to
// come first.
void TSimDatabase::setMcmcRanges(float proportion) {
    fillArrayOfSimsBelowThreshold();
    for (int k = 0; k < numPriors; ++k) setMcmcRangesOnePrior(k, proportion);
}

// Sets the prior's step to proportion times the standard deviation of its retained values.
// Retained values 1, 2 and 3 have a deviation of 1, so a proportion of 0.5 gives a step of 0.5.
void TSimDatabase::setMcmcRangesOnePrior(int prior, float proportion) {
    requireRetainedList();
    TSimplePrior* p = inputFiles->priors->simplePriors[static_cast<size_t>(prior)];
    int m = num_sims_below_threshold;
    if (m < 2) throw tooFewForWidth(m, p->getName());
    double sum = 0.0;
    for (int r : simsBelowThreshold) sum += priors[index(r, prior, numPriors)];
    double mean = sum / m;
    double squares = 0.0;
    for (int r : simsBelowThreshold) {
        double d = priors[index(r, prior, numPriors)] - mean;
        squares += d * d;
    }
    p->mcmcStep = static_cast<double>(proportion) * std::sqrt(squares / (m - 1));
}

// r is a row of the table, not a position in the retained list. The simple priors are set first,
// because the combined parameters are then updated from them.
void TSimDatabase::setStartingPoint(int r) {
    const std::vector<TSimplePrior*>& simple = inputFiles->priors->simplePriors;
    for (int k = 0; k < numPriors; ++k) {
        TSimplePrior* p = simple[static_cast<size_t>(k)];
        p->curValue = priors[index(r, k, numPriors)];
        p->oldValue = p->curValue;
    }
    inputFiles->updateCombinedParameters();
    // The complex parameters are saved too, so that a rejection before the
    // first acceptance returns to values computed from this starting point.
    inputFiles->priors->saveOldValues();
}

// Relies on the row found by findBestSimulation(), which runs at the end of both
// calculateDistances() methods.
void TSimDatabase::setPriorStartingConditionsFromBestSimulation() {
    setStartingPoint(smallestDistCaliSim);
    logFile->write("  - starting point is set from the best calibration simulation");
}

void TSimDatabase::setPriorStartingConditionsAtRandom(double u) {
    requireRetainedList();
    int m = num_sims_below_threshold;
    if (m < 1) throw noneRetained();
    // Maps u from [0, 1] to a position in the retained list. The small subtraction keeps u = 1
    // inside it: with m = 10, floor(9.999999) is 9, the last position.
    int i = static_cast<int>(std::floor((m - 1e-6) * u));
    setStartingPoint(simsBelowThreshold[static_cast<size_t>(i)]);
    logFile->write("  - starting point is set randomly at simulation " + my_string(i));
}

// Covers every row of the table, retained or not. An empty table leaves all bounds at 0.
void TSimDatabase::calculateMinMaxofParameters(std::vector<double>& min, std::vector<double>& max) const {
    min.assign(static_cast<size_t>(numPriors), 0.0);
    max.assign(static_cast<size_t>(numPriors), 0.0);
    for (int k = 0; k < numPriors && num_sims > 0; ++k) {
        // Starting from row 0 and not from zero matters when, say, all values lie between 5 and 9:
        // the minimum must be 5.
        min[static_cast<size_t>(k)] = max[static_cast<size_t>(k)] = priors[index(0, k, numPriors)];
        for (int i = 1; i < num_sims; ++i) {
            double v = priors[index(i, k, numPriors)];
            min[static_cast<size_t>(k)] = std::min(min[static_cast<size_t>(k)], v);
            max[static_cast<size_t>(k)] = std::max(max[static_cast<size_t>(k)], v);
        }
    }
}

// Rescales each retained value by the given range: with bounds 2 and 6 a value of 3 becomes 0.25.
// Results stay within 0 and 1 only if the bounds enclose the retained values. The negated
// comparison refuses NaN bounds along with equal ones.
void TSimDatabase::standardizeRetainedParameters(const std::vector<double>& min, const std::vector<double>& max) {
    requireRetainedList();
    for (int k = 0; k < numPriors; ++k)
        if (!(max[static_cast<size_t>(k)] > min[static_cast<size_t>(k)]))
            throw zeroRange(inputFiles->priors->simplePriors[static_cast<size_t>(k)]->getName());
    int m = num_sims_below_threshold;
    standardizedParameters.assign(static_cast<size_t>(m) * static_cast<size_t>(numPriors), 0.0);
    for (int r = 0; r < m; ++r) {
        // Row r of the result belongs to position r of the retained list; the weights used for the
        // covariance follow the same order.
        int sim = simsBelowThreshold[static_cast<size_t>(r)];
        for (int k = 0; k < numPriors; ++k)
            standardizedParameters[index(r, k, numPriors)] =
                (priors[index(sim, k, numPriors)] - min[static_cast<size_t>(k)]) /
                (max[static_cast<size_t>(k)] - min[static_cast<size_t>(k)]);
    }
}

// Weighted covariance of the standardised parameters, so standardizeRetainedParameters() must have
// run. weights holds one entry per retained simulation and should sum to 1, as nothing here
// divides by their sum. Values 0 and 1 with weights of 0.5 each give a mean of 0.5 and a variance
// of 0.25.
void TSimDatabase::calculateWeightedSigmaOfRetainedParameters(NEWMAT::SymmetricMatrix& Sigma,
                                                              const double* weights) const {
    requireRetainedList();
    int m = num_sims_below_threshold;
    std::vector<double> mean(static_cast<size_t>(numPriors), 0.0);
    for (int r = 0; r < m; ++r)
        for (int k = 0; k < numPriors; ++k)
            mean[static_cast<size_t>(k)] += weights[r] * standardizedParameters[index(r, k, numPriors)];
    Sigma.ReSize(numPriors);
    Sigma = 0.0;
    // Only elements with b <= a are added up, because a symmetric matrix stores each pair once.
    for (int r = 0; r < m; ++r) {
        const double* x = getStandardizedParameters(r);
        for (int a = 0; a < numPriors; ++a)
            for (int b = 0; b <= a; ++b)
                Sigma.element(a, b) += weights[r] * (x[a] - mean[static_cast<size_t>(a)]) *
                                       (x[b] - mean[static_cast<size_t>(b)]);
    }
}

// i is a position in the retained list. A row's priors lie next to each other, so the address of
// the first one passes them all.
double TSimDatabase::getPriorDensityOneRetainedSim(int i) const {
    int r = simsBelowThreshold[static_cast<size_t>(i)];
    return inputFiles->getPriorDensity(&priors[index(r, 0, numPriors)]);
}

// Writes the rows filled so far, priors first and statistics after them, under a header that
// readFile() can match by name. Distances are not written.
void TSimDatabase::writeToFile(const my_string& fileName) const {
    logFile->flush("    - writing simulations to file '" + fileName + "' ...");
    std::ofstream file(fileName.c_str(), std::ios::out | std::ios::trunc);
    if (!file.is_open()) throw cannotWrite(fileName);
    const std::vector<TSimplePrior*>& simple = inputFiles->priors->simplePriors;
    for (int k = 0; k < numPriors; ++k) file << (k > 0 ? "\t" : "") << simple[static_cast<size_t>(k)]->getName();
    for (const my_string& name : myDataObject->obsDataNamesWithPrefix) file << '\t' << name;
    file << '\n';
    for (int i = 0; i < num_sims_in_DB; ++i) {
        for (int k = 0; k < numPriors; ++k) file << (k > 0 ? "\t" : "") << priors[index(i, k, numPriors)];
        for (int k = 0; k < numStats; ++k) file << '\t' << data[index(i, k, numStats)];
        file << '\n';
    }
    // Closing flushes the buffer, so a write that fails only at this point is still noticed by the
    // check below.
    file.close();
    if (file.fail()) throw cannotWrite(fileName);
    logFile->write(" done!");
}

// Fills the table from a file whose columns may stand in any order, since they are found by name.
// Exactly num_sims rows are read: fewer throw, further ones are ignored. Distances are not taken
// from the file and still have to be calculated.
void TSimDatabase::readFile(const my_string& fileName) {
    logFile->flush("    - reading calibration file '" + fileName + "' ...");
    refuseDirectory(fileName.c_str());
    std::ifstream file(fileName.c_str());
    if (!file.is_open()) throw cannotOpen(fileName);
    std::string line;
    readWholeLine(file, line);
    std::vector<my_string> columns = headerNames(line);

    std::vector<int> priorColumn(static_cast<size_t>(numPriors));
    for (int k = 0; k < numPriors; ++k) {
        const my_string& name = inputFiles->priors->simplePriors[static_cast<size_t>(k)]->getName();
        auto found = std::find(columns.begin(), columns.end(), name);
        if (found == columns.end()) throw missingParameterColumn(name);
        priorColumn[static_cast<size_t>(k)] = static_cast<int>(found - columns.begin());
    }
    std::vector<int> statColumn(static_cast<size_t>(numStats));
    // Stores the file column of each statistic in statColumn, as the loop above did for the
    // priors.
    myDataObject->matchColumns(columns, static_cast<int>(columns.size()), statColumn.data());

    const TTableCells cells("calibration file '" + fileName + "'", TTableCells::Precision::twofold);
    int lineNumber = 1;
    for (int i = 0; i < num_sims; ++i) {
        std::vector<std::string> values;
        // Blank lines hold no simulation: a last line end is not a row.
        do {
            if (!readWholeLine(file, line)) throw tooShort(fileName);
            ++lineNumber;
            values = splitFields(line, fieldRules::runsOfWhite);
        } while (values.empty());
        // Must precede the resize, which would silently drop the surplus values.
        if (values.size() > columns.size()) throw tooManyValues(fileName, lineNumber);
        // Pads a short row with empty texts, so that a missing value reaches cells.read() instead
        // of an index beyond the end.
        values.resize(columns.size());
        // A missing value or one that is no number would be taken for 0, one
        // that is not finite would spoil every variance and distance.
        auto cell = [&](int column) {
            return cells.read(values[static_cast<size_t>(column)], columns[static_cast<size_t>(column)], lineNumber);
        };
        for (int k = 0; k < numPriors; ++k) priors[index(i, k, numPriors)] = cell(priorColumn[static_cast<size_t>(k)]);
        for (int k = 0; k < numStats; ++k) data[index(i, k, numStats)] = cell(statColumn[static_cast<size_t>(k)]);
    }
    // Marks the table as full, so addSimToDB() refuses more rows until empty() is called.
    num_sims_in_DB = num_sims;
    logFile->write(" done!");
    logFile->write("    - a total of " + my_string(num_sims) + " simulations read");
}

}  // namespace kestrune
