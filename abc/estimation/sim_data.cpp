/*
 * Reads a table of simulations, picks out its parameter and statistic columns, and lays out the
 * retained rows as matrices for the estimation. Construction does all the reading: the header,
 * then the parameter list, then the data lines, each step using what the one before found. The
 * values lie in two flat single-precision arrays, one row per simulation, which standardizing
 * overwrites in place. Distances are taken on these arrays, a selection picks rows by them, and
 * the matrices are filled from that selection. Simulations are numbered from 0 in memory and from
 * 1 in the written file.
 */
#include "estimation/sim_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

#include "estimation/output_file.h"
#include "estimation/text_line_reader.h"
#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

[[noreturn]] void fail(const my_string& message) { throw TException(message, _FATAL_ERROR); }

[[noreturn]] void failParamString() { fail("Problem reading the parameter string!"); }

// A column number of the parameter list: a whole integer of 1 or more,
// blanks and tabs around it allowed.
int columnNumber(std::string_view text) {
    long long col;
    // The range is checked while the number is still a long long, so the cast to int below cannot
    // change it.
    if (!readInteger(trimmed(text, TSeparators::blanksAndTabs), col) || col < 1 || col > INT_MAX) failParamString();
    return static_cast<int>(col);
}

// One entry of the parameter list: a column, or a range a-b with 0 < a < b.
std::pair<int, int> parseParamEntry(const my_string& entry) {
    std::string_view text(entry.c_str(), static_cast<size_t>(entry.length()));
    // Leading minus signs are passed over before the dash of a range is sought. "3-5" splits into
    // 3 and 5, while "-3" has no later dash, is read whole as a single column and is refused as
    // less than 1.
    size_t split = text.find_first_not_of('-');
    split = split == std::string_view::npos ? split : text.find('-', split);
    if (split == std::string_view::npos) {
        int col = columnNumber(text);
        return {col, col};
    }
    int a = columnNumber(text.substr(0, split));
    int b = columnNumber(text.substr(split + 1));
    if (!(a < b)) failParamString();
    return {a, b};
}

}  // namespace

TSimData::TSimData(const my_string& fileName, const my_string& params, long maxReadSims, TObsData* obsData, TLog* log)
    : simFileName(fileName), pointerToObsData(obsData), logfile(log) {
    logfile->flush("- Reading simulation file '" + simFileName + "' ...");
    TTextLineReader reader;
    if (!reader.open(simFileName.c_str())) fail("File with simulations '" + simFileName + "' could not be opened!");
    std::string_view line;
    // A file without a first line is handled as one with an empty header. The header must come
    // before the parameter list, which is checked against the number of columns.
    readHeader(reader.nextLine(line) ? line : std::string_view());
    long lineNumber = 1;
    parseParamString(params);

    // Every data line holds at least one character and one separator per
    // column, which bounds the number of lines the file can hold.
    long bound = maxReadSims;
    // With 3 columns a line takes at least 6 bytes, so a file of 600 bytes gives a bound of 101;
    // the extra one covers a last line without a line feed. A negative file size leaves
    // maxReadSims as the bound.
    if (reader.fileSize() >= 0 && numColumns > 0)
        bound = std::min<long>(bound, static_cast<long>(reader.fileSize() / (2 * numColumns)) + 1);
    const TTableCells cells("simulation file '" + simFileName + "'", TTableCells::Precision::single);
    try {
        // Reserving for the bound avoids repeated reallocation while the rows are appended. The
        // bound affects only memory: the loop below stops by maxReadSims or the end of the file.
        simParams.reserve(static_cast<size_t>(std::max(0L, bound)) * numParams);
        simStats.reserve(static_cast<size_t>(std::max(0L, bound)) * numStats);
        // The count is tested first, so no line after the last wanted simulation is read or
        // checked.
        while (numReadSims < maxReadSims && reader.nextLine(line)) {
            ++lineNumber;
            // A carriage return before the line feed ends the line, as in the
            // observed data.
            line = trimmed(line, TSeparators::white);
            // Blank lines are no simulations, but they have been counted in lineNumber, so that
            // error messages give the line as an editor shows it.
            if (line.empty()) continue;
            // Both arrays grow by one row before the line is parsed, and the pointers to that row
            // are taken after the resize, since a reallocation would leave earlier ones dangling.
            simParams.resize(simParams.size() + numParams);
            simStats.resize(simStats.size() + numStats);
            ++numReadSims;
            readDataLine(line, lineNumber, simParams.data() + simParams.size() - numParams,
                         simStats.data() + simStats.size() - numStats, cells);
        }
    } catch (const std::bad_alloc&) {
        fail("Not able to allocate enough memory! Are you really going to read in " + my_string(maxReadSims) +
             "simulations?");
    } catch (const std::length_error&) {
        fail("Not able to allocate enough memory! Are you really going to read in " + my_string(maxReadSims) +
             "simulations?");
    }
    if (numReadSims == 0) fail("No simulation could be read from the simulation file '" + simFileName + "'!");
    logfile->write(" done!");
    logfile->write("   -> " + my_string(numReadSims) + " simulations with " + my_string(numParams) +
                   " parameters and " + my_string(numStats) + " statistics each.");
}

// Matches each column name with the observed statistics. colStat holds the statistic's index
// there, or a negative number for any other column, so the simulation file may order its columns
// differently. Each observed statistic has to be named exactly once: a second naming fails at
// once, a missing one after the whole header is read.
void TSimData::readHeader(std::string_view line) {
    numStats = pointerToObsData->numStats;
    TTokenizer fields(withoutLeading(line, TSeparators::white), fieldRules::singleSeparatorUntilEmpty);
    std::string_view field;
    std::vector<bool> fed(numStats, false);
    while (fields.next(field)) {
        int stat = pointerToObsData->getStatColNumberFromName(toMyString(field));
        colStat.push_back(stat);
        columnNames.push_back(toMyString(field));
        if (stat < 0) continue;
        if (fed[stat])
            fail("The statistic '" + pointerToObsData->obsNameVector[stat] + "' is named twice in the simulation file '" +
                 simFileName + "'!");
        fed[stat] = true;
    }
    numColumns = static_cast<int>(colStat.size());
    for (int i = 0; i < numStats; ++i)
        if (!fed[i])
            fail("The statistic '" + pointerToObsData->obsNameVector[i] + "' is missing in the simulation file '" +
                 simFileName + "'!");
}

// Marks the requested columns first and collects the names afterwards, in column order. The list
// "5,2-3,3" therefore gives the parameters of columns 2, 3 and 5: neither its order nor a
// repetition matters. The string is taken by value because the loop consumes it.
void TSimData::parseParamString(my_string paramString) {
    simColIsParam.assign(numColumns, false);
    while (!paramString.empty()) {
        my_string entry = paramString.extract_sub_str(',');
        if (!paramString.empty()) paramString.remove(0, 1);
        if (entry.empty()) continue;
        auto [a, b] = parseParamEntry(entry);
        if (b > numColumns)
            fail("Column " + my_string(b) + " is requested in 'params', but the simulation file '" + simFileName +
                 "' has only " + my_string(numColumns) + " columns!");
        for (int col = a; col <= b; ++col) simColIsParam[col - 1] = true;
    }
    for (int c = 0; c < numColumns; ++c) {
        if (!simColIsParam[c]) continue;
        if (colStat[c] >= 0) fail("Column '" + columnNames[c] + "' is requested as parameter and statistic!");
        paramNames.push_back(columnNames[c]);
    }
    numParams = static_cast<int>(paramNames.size());
    // Without a parameter there is nothing to estimate.
    if (numParams == 0) fail("The list 'params' selects no parameter column of the simulation file '" + simFileName + "'!");
    // Combines both column tables into one lookup per column for readDataLine. A target of 0 or
    // more is the index of a statistic, so the two marker constants have to be negative.
    columnTarget.assign(numColumns, skippedColumn);
    for (int c = 0; c < numColumns; ++c) {
        if (colStat[c] >= 0) columnTarget[c] = colStat[c];
        else if (simColIsParam[c]) columnTarget[c] = parameterColumn;
    }
}

// Fills one row of each array from one trimmed line. Statistics go to their index among the
// observed ones, parameters are stored in the order of their columns. A line with fewer or more
// fields than the header ends the run with its line number.
void TSimData::readDataLine(std::string_view line, long lineNumber, float* params, float* stats,
                            const TTableCells& cells) {
    TTokenizer fields(line, fieldRules::singleSeparatorUntilEmpty);
    std::string_view field;
    int col = 0;
    int param = 0;
    for (;;) {
        if (col == numColumns) {
            // A separator after the last column: more fields follow, or the
            // line ends in a carriage return.
            if (fields.endedBySeparator())
                fail("Too many columns on line " + my_string(lineNumber) + " of the simulation file '" +
                     simFileName + "'!");
            break;
        }
        int target = columnTarget[col];
        // A skipped column is split off but not parsed, so it may hold text.
        if (target == skippedColumn) {
            if (!fields.next(field)) break;
            ++col;
            continue;
        }
        // A plain number is parsed in place and ends the field by itself;
        // anything else is read by the general rule.
        std::string_view rest = fields.rest();
        double number;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        float value;
        // Both conditions are needed: from_chars reads "12abc" as 12 and stops at the "a", which
        // does not end the field. It also refuses a leading plus sign or blank, and such a field
        // goes the general way below.
        if (ec == std::errc() && fields.takeFieldEndingAt(end)) {
            field = rest.substr(0, static_cast<size_t>(end - rest.data()));
            value = static_cast<float>(cells.checked(number, field, columnNames[col], lineNumber));
        } else {
            if (!fields.next(field)) break;
            value = static_cast<float>(cells.read(field, columnNames[col], lineNumber));
        }
        if (target >= 0)
            stats[target] = value;
        else
            params[param++] = value;
        ++col;
    }
    if (col < numColumns)
        fail("Too few columns on line " + my_string(lineNumber) + " of the simulation file '" + simFileName + "'!");
}

// The index counts from 0 among the parameters, with -1 for an unknown name.
int TSimData::getParamNumberFromName(const my_string& name) const {
    for (int i = 0; i < numParams; ++i)
        if (paramNames[i] == name) return i;
    return -1;
}

// Turns a column number into a parameter number, both counted from 1, by counting the parameter
// columns up to it. With parameters in columns 2 and 5, column 5 gives 2; column 3, or a number
// outside the table, gives 0.
int TSimData::getParamNumFromColNum(int col) const {
    if (col < 1 || col > numColumns || !simColIsParam[col - 1]) return 0;
    int num = 0;
    for (int c = 0; c < col; ++c)
        if (simColIsParam[c]) ++num;
    return num;
}

namespace {

// The fewest significant digits that give the value back in single
// precision.
int digitsOf(float value) {
    if (value == 0.0f || !std::isfinite(value)) return 1;
    char text[32];
    // Tries ever more digits until the text reads back as the same float: 0.25 fails with one
    // digit and passes with two. Nine digits are enough for any single-precision value, so the
    // last case needs no test.
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) return digits;
    }
    return 9;
}

}  // namespace

// Has to see the values as read, since scaling fills up their digits. Both standardizing methods
// call it before they change anything; the first call records statistics and parameters together,
// and a positive statDigits turns later calls into no-ops.
void TSimData::noteWrittenDigits() {
    if (statDigits > 0) return;
    // Enough rows that some value of every column shows its last digit.
    const long rows = std::min(numReadSims, 1000L);
    statDigits = paramDigits = 1;
    for (long s = 0; s < rows; ++s) {
        for (int i = 0; i < numStats; ++i) statDigits = std::max(statDigits, digitsOf(simStats[s * numStats + i]));
        for (int p = 0; p < numParams; ++p) paramDigits = std::max(paramDigits, digitsOf(simParams[s * numParams + p]));
    }
}

// Half a unit in the last of the given significant digits. For 0.0123 with 3 digits the floor of
// the logarithm is -2, the exponent -4 and the result 0.00005. The unit is never finer than single
// precision, whose relative rounding is about 2 to the power -24. Zero has no leading digit to
// start from and gives 0, as does a value that is not finite.
double TSimData::roundingUnit(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value)) return 0.0;
    const double written = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(value))) - digits + 1);
    return std::max(written, std::fabs(value) * 0x1p-24);
}

// Maps each parameter onto [0, 1] by its smallest and largest simulated value: with a range of 2
// to 10, the value 4 becomes 0.25. The extremes are kept because getParamValue needs them to undo
// this.
void TSimData::standardizeParameters() {
    noteWrittenDigits();
    paramMinima.assign(numParams, 0.0f);
    paramMaxima.assign(numParams, 0.0f);
    for (int p = 0; p < numParams; ++p) {
        float mn = simParams[p], mx = simParams[p];
        for (long s = 1; s < numReadSims; ++s) {
            float v = simParams[s * numParams + p];
            if (v > mx) mx = v;
            if (v < mn) mn = v;
        }
        // A constant parameter would make the scaling below divide by 0. Written as a negation,
        // the test also fails when the extremes are NaN.
        if (!(mx > mn))
            fail("The parameter '" + paramNames[p] + "' does not vary among the simulations of '" + simFileName +
                 "': it cannot be estimated!");
        paramMinima[p] = mn;
        paramMaxima[p] = mx;
    }
    for (long s = 0; s < numReadSims; ++s)
        for (int p = 0; p < numParams; ++p) {
            float& v = simParams[s * numParams + p];
            v = (v - paramMinima[p]) / (paramMaxima[p] - paramMinima[p]);
        }
    paramsStandardized = true;
}

// Works once only: after standardizing, the arrays no longer hold the original scale, and new
// means and deviations would replace the ones writeRetained needs to restore it.
void TSimData::computeStatMeansAndSDs() {
    if (!statMeans.empty()) return;
    statMeans.assign(numStats, 0.0f);
    statSDs.assign(numStats, 0.0f);
    for (long s = 0; s < numReadSims; ++s)
        for (int i = 0; i < numStats; ++i) statMeans[i] += simStats[s * numStats + i];
    for (int i = 0; i < numStats; ++i) statMeans[i] /= static_cast<float>(numReadSims);
    std::vector<float> sums(numStats, 0.0f);
    for (long s = 0; s < numReadSims; ++s)
        for (int i = 0; i < numStats; ++i) {
            float d = simStats[s * numStats + i] - statMeans[i];
            sums[i] += d * d;
        }
    for (int i = 0; i < numStats; ++i) {
        // The divisor is one less than the number of simulations, so a single simulation gives
        // 0/0, a NaN that the double pass repeats and the check below refuses.
        float variance = sums[i] / static_cast<float>(numReadSims - 1);
        float sd = std::sqrt(variance);
        // Squares of statistics of order 1e19 and more leave single
        // precision, those of order 1e-16 and less lose its digits below its
        // normal range: such a statistic's sums are taken in double.
        if (!std::isfinite(statMeans[i]) || !std::isfinite(variance) || variance < 0x1p24f * FLT_MIN)
            meanAndSDInDouble(i, statMeans[i], sd);
        const my_string& name = pointerToObsData->obsNameVector[i];
        if (std::isnan(sd) || sd == std::numeric_limits<float>::infinity())
            fail("Problem calculating the standard deviation of the simulated statistic '" + name + "'!");
        if (sd == 0.0f)
            fail("The simulated statistic '" + name +
                 "' has a standard deviation of 0 and cannot be standardized ('standardizeStats')!");
        statSDs[i] = sd;
    }
}

// Sums in double and rounds to single precision only at the end, so squares that overflow or
// vanish in a float still count.
void TSimData::meanAndSDInDouble(int stat, float& mean, float& sd) const {
    double sum = 0.0;
    for (long s = 0; s < numReadSims; ++s) sum += simStats[s * numStats + stat];
    const double m = sum / static_cast<double>(numReadSims);
    double squares = 0.0;
    for (long s = 0; s < numReadSims; ++s) {
        double d = simStats[s * numStats + stat] - m;
        squares += d * d;
    }
    mean = static_cast<float>(m);
    sd = static_cast<float>(std::sqrt(squares / static_cast<double>(numReadSims - 1)));
}

// The digits and the means have to be taken before the loop overwrites the values. A statistic
// with mean 10 and deviation 2 turns 13 into 1.5.
void TSimData::standardizeStatistics() {
    noteWrittenDigits();
    computeStatMeansAndSDs();
    for (long s = 0; s < numReadSims; ++s)
        for (int i = 0; i < numStats; ++i) {
            float& v = simStats[s * numStats + i];
            v = (v - statMeans[i]) / statSDs[i];
        }
    statsAreStandardized = true;
}

void TSimData::checkObservedRange(const float* obsValues) {
    // The extremes are computed at the first call and then reused for further observed data sets,
    // so the statistics must not be rescaled after that, and obsValues has to be on their scale.
    if (!statMinMaxCalculated) {
        statMinima.assign(simStats.begin(), simStats.begin() + numStats);
        statMaxima = statMinima;
        for (long s = 1; s < numReadSims; ++s)
            for (int i = 0; i < numStats; ++i) {
                float v = simStats[s * numStats + i];
                if (v > statMaxima[i]) statMaxima[i] = v;
                if (v < statMinima[i]) statMinima[i] = v;
            }
        statMinMaxCalculated = true;
    }
    for (int i = 0; i < numStats; ++i)
        if (obsValues[i] > statMaxima[i] || obsValues[i] < statMinima[i])
            logfile->warning("The observed value of the statistic '" + pointerToObsData->obsNameVector[i] +
                             "' is outside the simulated range of this statistic!");
}

// The root is not taken: differences of 3 and 4 give 25, not 5. The ranking stays the same, but a
// threshold compared with these distances is on the squared scale too.
void TSimData::squaredDistancesTo(const float* target, float* distances) const {
    const float* row = simStats.data();
    for (long s = 0; s < numReadSims; ++s, row += numStats) {
        float d = 0.0f;
        for (int i = 0; i < numStats; ++i) {
            float diff = row[i] - target[i];
            d += diff * diff;
        }
        distances[s] = d;
    }
}

void TSimData::calculateDistances(const float* obsValues, float* distances, bool) {
    checkObservedRange(obsValues);
    squaredDistancesTo(obsValues, distances);
}

void TSimData::calculateDistancesLeaveOneOut(long sim, float* distances, bool) {
    // The simulation's own statistics take the place of the observed ones. No range check is
    // needed, since they come from the simulated values themselves.
    std::vector<float> own(simStats.begin() + sim * numStats, simStats.begin() + (sim + 1) * numStats);
    squaredDistancesTo(own.data(), distances);
    // Its distance to itself is 0 and would put it first among the retained; the large value ranks
    // it behind every simulation with a squared distance below 1e9.
    distances[sim] = 1000000000.0f;
}

// Copies the chosen simulations into the matrices, in the order of sims. Both are written through
// NEWMAT's row-wise store: paramMatrix has a row per simulation, statMatrix a row per statistic.
// With 100 simulations retained, statistic 2 of simulation 5, both from 0, lies at position 205.
void TSimData::useSimulations(std::vector<long> sims) {
    usedSims = std::move(sims);
    numUsedSims = static_cast<long>(usedSims.size());
    int n = static_cast<int>(numUsedSims);
    paramMatrix.ReSize(n, numParams + 1);
    statMatrix.ReSize(numStats, n);
    double* pm = paramMatrix.Store();
    double* sm = statMatrix.Store();
    for (int j = 0; j < n; ++j) {
        long s = usedSims[j];
        double* row = pm + static_cast<size_t>(j) * (numParams + 1);
        // The leading column of ones is the constant term of a regression on the parameters, so
        // parameter p stands in column p + 1.
        row[0] = 1.0;
        for (int p = 0; p < numParams; ++p) row[p + 1] = simParams[s * numParams + p];
        for (int i = 0; i < numStats; ++i) sm[static_cast<size_t>(i) * n + j] = simStats[s * numStats + i];
    }
}

int TSimData::fillStatAndParamMatricesKeepAll(bool verbose) {
    if (verbose)
        logfile->write("   - using all " + my_string(numReadSims) + " simulations for the estimation (no rejection).");
    std::vector<long> all(numReadSims);
    for (long s = 0; s < numReadSims; ++s) all[s] = s;
    // An infinite threshold records that no distance was used to reject anything.
    threshold = std::numeric_limits<float>::infinity();
    useSimulations(std::move(all));
    if (verbose) logfile->write(" done!");
    return static_cast<int>(numUsedSims);
}

int TSimData::fillStatAndParamMatricesFromNumRetained(const float* distances, int numToRetain, bool verbose) {
    if (numToRetain >= numReadSims) {
        if (verbose) logfile->write("- given the numretained specified, all simulations are retained!");
        std::vector<long> all(numReadSims);
        for (long s = 0; s < numReadSims; ++s) all[s] = s;
        threshold = std::numeric_limits<float>::infinity();
        useSimulations(std::move(all));
        return static_cast<int>(numUsedSims);
    }
    if (verbose) logfile->flush("   - retain the best " + my_string(numToRetain) + " simulations ...");
    // Only the k-th smallest distance is needed: a linear-time selection on a
    // copy, with distances that are no number ranked last.
    std::vector<float> sorted(distances, distances + numReadSims);
    // NaN compares false with everything, which breaks the ordering nth_element requires.
    for (float& d : sorted)
        if (std::isnan(d)) d = std::numeric_limits<float>::infinity();
    // For the distances 4, 1, 3, 2 and two to retain, the threshold becomes 2 and simulations 1
    // and 3 are kept.
    std::nth_element(sorted.begin(), sorted.begin() + (numToRetain - 1), sorted.end());
    threshold = sorted[numToRetain - 1];
    std::vector<long> used;
    used.reserve(numToRetain);
    // The limit on the size settles ties at the threshold: with distances 2, 1, 2 and two to
    // retain, the first two are taken. The original distances are compared here, so a NaN never
    // passes, and fewer may be retained when there are too many of them.
    for (long s = 0; s < numReadSims && static_cast<int>(used.size()) < numToRetain; ++s)
        if (distances[s] <= threshold) used.push_back(s);
    useSimulations(std::move(used));
    if (verbose) logfile->write(" done!");
    return static_cast<int>(numUsedSims);
}

int TSimData::fillStatAndParamMatricesFromThreshold(const float* distances, float tolerance, int numToRetain,
                                                    bool verbose) {
    if (verbose) {
        if (numToRetain < 0)
            logfile->flush("   - retain the best simulations with tolerance " + my_string(tolerance) + " ...");
        else
            logfile->flush("   - retain the best simulations with tolerance " + my_string(tolerance) +
                           " and numRetained " + my_string(numToRetain) + " ...");
    }
    threshold = tolerance;
    std::vector<long> used;
    for (long s = 0; s < numReadSims; ++s) {
        // A negative numToRetain means that no number was given, and the tolerance alone decides.
        if (numToRetain >= 0 && static_cast<int>(used.size()) >= numToRetain) break;
        if (distances[s] <= threshold) used.push_back(s);
    }
    useSimulations(std::move(used));
    if (verbose) logfile->write(" done, " + my_string(numUsedSims) + " simulations retained.");
    return static_cast<int>(numUsedSims);
}

// A tolerance takes precedence, with the number to retain as an additional limit if given. Without
// either, distances is not read at all.
int TSimData::fillStatAndParamMatrices(const float* distances, bool toleranceGiven, float tolerance,
                                       bool numRetainedGiven, int numToRetain, bool verbose) {
    if (toleranceGiven)
        return fillStatAndParamMatricesFromThreshold(distances, tolerance, numRetainedGiven ? numToRetain : -1, verbose);
    if (numRetainedGiven) return fillStatAndParamMatricesFromNumRetained(distances, numToRetain, verbose);
    return fillStatAndParamMatricesKeepAll(verbose);
}

// To be called after a selection, as it judges numUsedSims. With 12 parameters and 12 retained
// simulations the first check passes and the second fails: 13 are needed.
void TSimData::checkEnoughRetained() const {
    if (numUsedSims <= 9)
        fail("Given the current specified tolerance / numRetained, less than 10 (only " + my_string(numUsedSims) +
             ")simulation are retained!");
    // The residual covariance divides by the retained simulations minus the
    // parameters.
    if (numUsedSims < numParams + 1)
        fail("Only " + my_string(numUsedSims) + " simulations are retained to estimate " + my_string(numParams) +
             " parameters: 'numRetained' or 'tolerance' has to retain at least the number of parameters plus one!");
}

// Returns the name of the first statistic that has the same value in all retained simulations, or
// an empty name if all of them vary. It reads statMatrix and so needs a selection first.
my_string TSimData::checkIfstatsArePolymorphic() const {
    int n = static_cast<int>(numUsedSims);
    const double* sm = statMatrix.Store();
    for (int i = 0; i < numStats; ++i) {
        // Without retained simulations there is no row[0] to start from, and the first statistic
        // is reported.
        if (n == 0) return pointerToObsData->obsNameVector[i];
        const double* row = sm + static_cast<size_t>(i) * n;
        double mn = row[0], mx = row[0];
        for (int j = 1; j < n; ++j) {
            mn = std::min(mn, row[j]);
            mx = std::max(mx, row[j]);
        }
        if (mn == mx) return pointerToObsData->obsNameVector[i];
    }
    return my_string();
}

// The caller provides room for numUsedSims entries; the numbers count from 0.
void TSimData::fillArrayWithNumbersOfRetainedSims(long* numbers) const {
    std::copy(usedSims.begin(), usedSims.end(), numbers);
}

// Also true when nothing is retained.
bool TSimData::retainedDistancesFinite(const float* distances) const {
    return std::all_of(usedSims.begin(), usedSims.end(), [&](long s) { return std::isfinite(distances[s]); });
}

// Draws n different simulations in one pass from the last to the first, taking each with
// probability n / e, where n are still wanted and e still to come. Filling from the back leaves
// the numbers ascending. Once n equals e the ratio is 1, so all the rest are taken as long as
// getRand stays below 1. n must not exceed numReadSims, or the front entries stay unset.
void TSimData::fillArrayWithNumbersOfRandomSims(long* numbers, long n, TRandomGenerator* generator) const {
    for (long e = numReadSims; e >= 1 && n > 0; --e) {
        double r = generator->getRand();
        if (static_cast<float>(n) / static_cast<float>(e) > r) {
            numbers[n - 1] = e - 1;
            --n;
        }
    }
}

void TSimData::getStatValuesIntoColumnVector(long sim, NEWMAT::ColumnVector& v) const {
    v.ReSize(numStats);
    // NEWMAT counts elements from 1, the arrays from 0.
    for (int i = 0; i < numStats; ++i) v(i + 1) = simStats[sim * numStats + i];
}

float TSimData::getParamValue(long sim, int param) const {
    return paramMinima[param] + (paramMaxima[param] - paramMinima[param]) * simParams[sim * numParams + param];
}

// Writes the current selection on the original scale. distances is indexed by simulation number
// and so needs an entry for every simulation read, not just the retained ones. A negative
// obsDataSet leaves the "_Obs" part out of the file name.
void TSimData::writeRetained(const my_string& prefix, const float* distances, int obsDataSet) const {
    logfile->flush("   - writing retained ...");
    my_string name = prefix + "BestSimsParamStats";
    if (obsDataSet >= 0) name += "_Obs" + my_string(obsDataSet);
    name += ".txt";
    std::ofstream out;
    openOutputFile(out, name);
    out << "Sim_num\tDist";
    for (const my_string& p : paramNames) out << '\t' << p;
    for (const my_string& s : pointerToObsData->obsNameVector) out << '\t' << s;
    out << '\n';
    for (long s : usedSims) {
        out << s + 1 << '\t' << distances[s];
        for (int p = 0; p < numParams; ++p) out << '\t' << getParamValue(s, p);
        for (int i = 0; i < numStats; ++i) {
            float v = simStats[s * numStats + i];
            // Only the local copy is scaled back; simStats stays standardized for later distances.
            if (statsAreStandardized) v = statSDs[i] * v + statMeans[i];
            out << '\t' << v;
        }
        out << '\n';
    }
    out.close();
    logfile->write(" done!");
}

}  // namespace kestrune
