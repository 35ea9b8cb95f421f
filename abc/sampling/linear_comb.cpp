/*
 * Reduces a set of summary statistics to a few linear combinations whose coefficients come from a
 * file. The constructors read and check the file, then match its lines to the statistics of the
 * input files, so that statIsUsed leads from a statistic to its row of coefficients, mean and SD.
 * After that, observed and simulated values go through getPCA, which sums the standardised values
 * times their coefficients into obsPCA or simPCA. The Box-Cox variant reads more fields per line
 * and transforms each value before the same sum. Input arrays must follow the order of
 * namesInInputFiles.
 */
#include "sampling/linear_comb.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

TLinearComb::TLinearComb(const my_string& linearCombFileName, const std::vector<my_string>& names)
    : namesInInputFiles(names), LinearCombFileName(linearCombFileName) {
    // The class is named because a constructor cannot reach an override in a derived class; the
    // Box-Cox class reads its own layout in its own constructor.
    TLinearComb::readLinearCombFile();
}

// Splits each line into a name, numFixed leading numbers and the coefficients. With numFixed 2,
// the fields s1, 5, 2, 0.5, 1 give the name s1, fixed {5, 2} and coefficients {0.5, 1}. A file
// that cannot be opened throws with _WARNING, while bad content throws with _FATAL_ERROR.
std::vector<TLinearComb::Line> TLinearComb::readLines(int numFixed, bool checkSd) {
    // Opening a directory as a stream can succeed on Linux, so the check for an open file would
    // not catch it.
    refuseDirectory(LinearCombFileName.c_str());
    std::ifstream file(LinearCombFileName.c_str());
    if (!file.is_open())
        throw TException("The Linear-Combination-File '" + LinearCombFileName + "' can not be read!", _WARNING);
    std::vector<Line> lines;
    std::string text;
    int lineNumber = 0;
    // Every field after the name must be a finite number, else it would
    // count 0 or spoil every combination.
    auto number = [&](const std::string& field, size_t column) {
        double value;
        bool read = readNumber(field, value);
        // The value is looked at only if the field was read. Text such as "nan" or "inf" is
        // refused even where it reads as a number.
        if (!read || !std::isfinite(value))
            throw TException("The value '" + shownInMessage(field) + "' in column " + my_string(static_cast<int>(column)) +
                                 " on line " + my_string(lineNumber) + " of the Linear-Combination-File '" +
                                 LinearCombFileName + (read ? "' is not a finite number!" : "' is not a number!"),
                             _FATAL_ERROR);
        return value;
    };
    while (readWholeLine(file, text)) {
        // Counted before comments and empty lines are skipped, so that messages give the line as
        // an editor shows it.
        ++lineNumber;
        size_t comment = text.find("//");
        if (comment != std::string::npos) text.erase(comment);
        if (text.empty()) continue;
        std::vector<std::string> fields = splitFields(text, fieldRules::singleSeparatorUntilEmpty);
        // A line that ends after its fixed fields passes here; the checks on the coefficients
        // below refuse it.
        if (static_cast<int>(fields.size()) < 1 + numFixed)
            throw TException("The line '" + my_string(text.c_str()) + "' of the Linear-Combination-File '" +
                                 LinearCombFileName + "' holds too few fields!",
                             _FATAL_ERROR);
        Line line;
        line.number = lineNumber;
        line.name = fields[0].c_str();
        // Columns in messages count from 1 with the name as column 1, so fields[1] is reported as
        // column 2.
        for (int f = 1; f <= numFixed; ++f)
            line.fixed.push_back(number(fields[static_cast<size_t>(f)], static_cast<size_t>(f) + 1));
        // The SD is the last fixed field, and getPCA divides by it. The Box-Cox reader passes
        // false and checks its own fields.
        if (checkSd && line.fixed.back() <= 0.0)
            throw TException("SD of zero in the Linear-Combination-File '" + LinearCombFileName + "'!", _FATAL_ERROR);
        for (size_t f = static_cast<size_t>(numFixed) + 1; f < fields.size(); ++f)
            line.coefficients.push_back(number(fields[f], f + 1));
        // Comparing each line with the first keeps the coefficient table rectangular, so getPCA
        // can use any combination number on any row.
        if (!lines.empty() && line.coefficients.size() != lines.front().coefficients.size())
            throw TException("Unequal number of columns among the lines in the Linear-Combination-File '" +
                                 LinearCombFileName + "'!",
                             _FATAL_ERROR);
        lines.push_back(line);
    }
    // Without a combination every distance would be 0 and nothing would move.
    if (lines.empty() || lines.front().coefficients.empty())
        throw TException("The Linear-Combination-File '" + LinearCombFileName + "' defines no linear combination!",
                         _FATAL_ERROR);
    return lines;
}

// Called once for each row added to pca, so that mean, sd and pca share one row index.
void TLinearComb::takeFixedFields(const Line& line) {
    mean.push_back(line.fixed[0]);
    sd.push_back(line.fixed[1]);
}

// Stores the rows in the order of the input files' statistics, not in that of the lines. With the
// names A, X, B and a file listing B then A, statIsUsed becomes {0, -1, 1} and row 0 holds the
// line of A.
void TLinearComb::setUpRows(const std::vector<Line>& lines) {
    std::set<my_string> seen;
    for (const Line& line : lines) {
        statNamesVector.push_back(line.name);
        // Two lines with one name would both become rows, but statIsUsed could point only to the
        // later one, and the other would silently drop out of the sums.
        if (!seen.insert(line.name).second)
            throw TException("The summary statistic '" + line.name + "' is listed more than once in the " +
                                 "Linear-Combination-File '" + LinearCombFileName + "'!",
                             _FATAL_ERROR);
    }
    numLinearComb = lines.empty() ? 0 : static_cast<int>(lines.front().coefficients.size());
    numStats = static_cast<int>(namesInInputFiles.size());
    // -1 marks a statistic that the file does not use; the sums skip it.
    statIsUsed.assign(static_cast<size_t>(numStats), -1);
    for (int j = 0; j < numStats; ++j) {
        for (const Line& line : lines) {
            if (line.name != namesInInputFiles[static_cast<size_t>(j)]) continue;
            // Taken before the push below, the size of pca is the index of the row about to be
            // added.
            statIsUsed[static_cast<size_t>(j)] = static_cast<int>(pca.size());
            rowLineNumber.push_back(line.number);
            pca.push_back(line.coefficients);
            takeFixedFields(line);
        }
    }
    // A line whose name matches no input statistic got no row above. Without this check its term
    // would be missing from each combination unnoticed.
    my_string missing = getFirstMissingStat();
    if (!missing.empty())
        throw TException("The summary statistic '" + missing + "' s missing in the simulated File, but required by " +
                             "the Linear-Combination-File '" + LinearCombFileName + "'!",
                         _FATAL_ERROR);
    // The combination arrays have one entry per combination, whereas scratch has one per input
    // statistic, used or not.
    simPCA.assign(static_cast<size_t>(numLinearComb), 0.0);
    oldSimPCA.assign(static_cast<size_t>(numLinearComb), 0.0);
    obsPCA.assign(static_cast<size_t>(numLinearComb), 0.0);
    linearCombVariances.assign(static_cast<size_t>(numLinearComb), 1.0);
    scratch.assign(static_cast<size_t>(numStats), 0.0);
}

void TLinearComb::readLinearCombFile() { setUpRows(readLines(2, true)); }

TException TLinearComb::fileError(const my_string& fault) const {
    return TException(fault + " of the Linear-Combination-File '" + LinearCombFileName + "'!", _FATAL_ERROR);
}

// Must run after obs and obsPCA are filled. One term that is no number spoils every combination,
// even with a coefficient of 0, so the search goes from the bad sum back to the statistic behind
// it. With a minimum of 0, a maximum of 10 and a lambda of 0.5, an observed -15 shifts to -0.5,
// whose power is NaN, and the message names that statistic and its line.
void TLinearComb::refuseObservedCombinationsThatAreNoNumbers(const std::vector<double>& obsData) const {
    for (int c = 0; c < numLinearComb; ++c) {
        if (std::isfinite(obsPCA[static_cast<size_t>(c)])) continue;
        // The statistic whose term is no number (a value outside the range
        // where its Box-Cox transformation is defined).
        for (int i = 0; i < numStats; ++i) {
            int k = statIsUsed[static_cast<size_t>(i)];
            if (k < 0 || std::isfinite(obs[static_cast<size_t>(i)])) continue;
            std::ostringstream value;
            // Quotes the value as observed, since obs already holds the transformed one.
            value << obsData[static_cast<size_t>(i)];
            throw fileError("The observed value " + my_string(value.str().c_str()) + " of the statistic '" +
                            namesInInputFiles[static_cast<size_t>(i)] +
                            "' has no Box-Cox transformation with the parameters on line " +
                            my_string(rowLineNumber[static_cast<size_t>(k)]));
        }
        // Reached when each term's input is finite but the sum is not, for instance when a large
        // coefficient or a tiny SD makes it overflow.
        throw fileError("The observed 'LinearCombination_" + my_string(c) + "' is " +
                        numberText(obsPCA[static_cast<size_t>(c)]) + ", not a finite number, with the coefficients");
    }
}

// Goes through the names in file order and returns the first that the input files lack, or an
// empty string if there is none.
my_string TLinearComb::getFirstMissingStat() const {
    for (const my_string& name : statNamesVector) {
        bool found = false;
        for (const my_string& run : namesInInputFiles) found = found || run == name;
        if (!found) return name;
    }
    return my_string();
}

// Sums (value - mean) * coefficient / SD over the used statistics. A value of 7 with mean 5, SD 2
// and coefficient 0.5 adds 2 * 0.5 / 2 = 0.5. The values are taken as they are, so for Box-Cox
// they must already be transformed.
double TLinearComb::getPCA(int num, const double* stats) const {
    double sum = 0.0;
    for (int i = 0; i < numStats; ++i) {
        int k = statIsUsed[static_cast<size_t>(i)];
        if (k < 0) continue;
        size_t row = static_cast<size_t>(k);
        sum += (stats[i] - mean[row]) * pca[row][static_cast<size_t>(num)] / sd[row];
    }
    return sum;
}

// Gathers the values in scratch although the method is const, so one object must not serve two
// threads at once.
double TLinearComb::getPCA(int num, const std::vector<double*>& stats) const {
    for (int i = 0; i < numStats; ++i) scratch[static_cast<size_t>(i)] = *stats[static_cast<size_t>(i)];
    return getPCA(num, scratch.data());
}

// Statistics without a row stay 0 in obs, so a strange observed value in one of them has no
// effect.
void TLinearComb::calcObsLinearComb(const std::vector<double>& obsData) {
    obs.assign(static_cast<size_t>(numStats), 0.0);
    for (int i = 0; i < numStats; ++i)
        if (statIsUsed[static_cast<size_t>(i)] >= 0) obs[static_cast<size_t>(i)] = obsData[static_cast<size_t>(i)];
    for (int c = 0; c < numLinearComb; ++c) obsPCA[static_cast<size_t>(c)] = getPCA(c, obs.data());
    refuseObservedCombinationsThatAreNoNumbers(obsData);
}

// Follows the pointers anew on each call, so it picks up whatever the current simulation has
// stored there.
void TLinearComb::calcSimDataPCA(const std::vector<double*>& simData) {
    for (int i = 0; i < numStats; ++i) scratch[static_cast<size_t>(i)] = *simData[static_cast<size_t>(i)];
    for (int c = 0; c < numLinearComb; ++c) simPCA[static_cast<size_t>(c)] = getPCA(c, scratch.data());
}

void TLinearComb::calcSimDataPCA(const double* simData) {
    for (int c = 0; c < numLinearComb; ++c) simPCA[static_cast<size_t>(c)] = getPCA(c, simData);
}

// Each name starts with a tab and no line end follows, so the columns can be appended to a line
// already begun. writeSimPCA writes its values in the same order.
void TLinearComb::writeHeader(std::ostream& file) const {
    for (int c = 0; c < numLinearComb; ++c) file << "\tLinearCombination_" << c;
}

void TLinearComb::writeSimPCA(std::ostream& file) const {
    for (double value : simPCA) file << '\t' << value;
}

TLinearCombBoxCox::TLinearCombBoxCox(const my_string& linearCombFileName, const std::vector<my_string>& names) {
    // Both members must be set before the read: the rows are matched against the names, and error
    // messages quote the file name.
    namesInInputFiles = names;
    LinearCombFileName = linearCombFileName;
    TLinearCombBoxCox::readLinearCombFile();
}

// The six fixed fields are maximum, minimum, lambda, geometric mean, mean and SD, in that order.
// All lines are checked before setUpRows stores any of them.
void TLinearCombBoxCox::readLinearCombFile() {
    std::vector<Line> lines = readLines(6, false);
    // Parameters for which the transformation divides by zero or has no
    // value anywhere; a lambda of 0 has its limit.
    for (const Line& line : lines) {
        const my_string where = " on line " + my_string(line.number);
        const double lineMax = line.fixed[0], lineMin = line.fixed[1], lineGm = line.fixed[3], lineSd = line.fixed[5];
        // Equal limits would make transform divide by zero, so the maximum must be strictly
        // greater.
        if (!(lineMax > lineMin))
            throw fileError("The maximum " + numberText(lineMax) + " is not above the minimum " + numberText(lineMin) +
                            where);
        // transform raises the geometric mean to the power lambda - 1, which for 0 gives zero or
        // infinity unless lambda is 1, and for a negative base is undefined with a fractional
        // exponent.
        if (!(lineGm > 0.0)) throw fileError("The geometric mean " + numberText(lineGm) + " is not above 0" + where);
        if (lineSd == 0.0) throw TException("SD of zero in the Linear-Combination-File '" + LinearCombFileName + "'!",
                                            _FATAL_ERROR);
    }
    setUpRows(lines);
}

void TLinearCombBoxCox::takeFixedFields(const Line& line) {
    max.push_back(line.fixed[0]);
    min.push_back(line.fixed[1]);
    lambda.push_back(line.fixed[2]);
    gm.push_back(line.fixed[3]);
    mean.push_back(line.fixed[4]);
    sd.push_back(line.fixed[5]);
}

// Scales the value so that the minimum maps to 1 and the maximum to 2, then applies the Box-Cox
// formula. With limits 0 and 10, lambda 2 and geometric mean 2, a value of 5 becomes 1.5 and then
// (2.25 - 1) / (2 * 2) = 0.3125. A value further below the minimum than the whole range shifts
// below 0, where a fractional lambda gives NaN.
double TLinearCombBoxCox::transform(double value, int row) const {
    size_t k = static_cast<size_t>(row);
    double shifted = (value - min[k]) / (max[k] - min[k]) + 1.0;
    // The general formula would be 0 / 0 here; this is its limit as lambda goes to 0.
    if (lambda[k] == 0.0) return gm[k] * std::log(shifted);
    return (std::pow(shifted, lambda[k]) - 1.0) / (std::pow(gm[k], lambda[k] - 1.0) * lambda[k]);
}

// The file's mean and SD are applied after the transformation, so they must describe transformed
// values.
void TLinearCombBoxCox::calcObsLinearComb(const std::vector<double>& obsData) {
    obs.assign(static_cast<size_t>(numStats), 0.0);
    for (int i = 0; i < numStats; ++i) {
        int k = statIsUsed[static_cast<size_t>(i)];
        if (k >= 0) obs[static_cast<size_t>(i)] = transform(obsData[static_cast<size_t>(i)], k);
    }
    for (int c = 0; c < numLinearComb; ++c) obsPCA[static_cast<size_t>(c)] = getPCA(c, obs.data());
    refuseObservedCombinationsThatAreNoNumbers(obsData);
}

void TLinearCombBoxCox::calcSimDataPCA(const double* simData) {
    // The transformation works on a copy: the caller's values stay as they are.
    for (int i = 0; i < numStats; ++i) {
        int k = statIsUsed[static_cast<size_t>(i)];
        // An unused statistic has no parameters to transform it with; its raw value is only a
        // filler that getPCA skips.
        scratch[static_cast<size_t>(i)] = k >= 0 ? transform(simData[i], k) : simData[i];
    }
    for (int c = 0; c < numLinearComb; ++c) simPCA[static_cast<size_t>(c)] = getPCA(c, scratch.data());
}

// Collects the values and hands them to the overload for plain arrays, which keeps the
// transformation of simulated data in one place.
void TLinearCombBoxCox::calcSimDataPCA(const std::vector<double*>& simData) {
    std::vector<double> values(static_cast<size_t>(numStats));
    for (int i = 0; i < numStats; ++i) values[static_cast<size_t>(i)] = *simData[static_cast<size_t>(i)];
    calcSimDataPCA(values.data());
}

}  // namespace kestrune
